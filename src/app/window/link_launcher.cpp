/*
 * Opens web and mail addresses in the desktop's own programs, or shows the address when that
 * cannot be done. Both public calls build a URL and meet in launch(), which asks runningAsRoot_,
 * then tries start_, and falls back to showAddress_. These three steps are stored functions, set
 * to defaults in the constructor and replaceable through the setters.
 */
#include "app/window/link_launcher.h"

#include <QMessageBox>
#include <QUrlQuery>

#include "platform/project_info.h"

#ifdef _WIN32
#include <QDesktopServices>
#else
#include <unistd.h>

#include <QProcess>
#endif

namespace kelvari {
namespace {

void showAddressBox(const QString& address) {
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kProductName), address,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

bool isRoot() {
#ifdef _WIN32
    return false;
#else
    // The effective user counts, as a started program would inherit its rights even if another
    // user launched this one.
    return ::geteuid() == 0;
#endif
}

}  // namespace

LinkLauncher::LinkLauncher(PortAccessGrant grant, QObject* parent)
    : QObject(parent),
      grant_(std::move(grant)),
      start_([this](const QUrl& url) { return startOpener(url); }),
      showAddress_(showAddressBox),
      runningAsRoot_(isRoot) {}

QUrl LinkLauncher::webUrl(const QString& address) { return QUrl::fromUserInput(address); }

// A subject of Hi gives mailto:, the address, then ?subject=Hi.
QUrl LinkLauncher::mailUrl(const QString& address, const QString& subject) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url;
}

void LinkLauncher::openAddress(const QString& address) { launch(webUrl(address), address); }

void LinkLauncher::startMail(const QString& address, const QString& subject) {
    launch(mailUrl(address, subject), address);
}

void LinkLauncher::launch(const QUrl& url, const QString& address) {
    // A browser or mail program started as root would run as root: the user opens it instead.
    if (runningAsRoot_()) {
        showAddress_(address);
        return;
    }
    if (!start_(url)) showAddress_(address);
}

bool LinkLauncher::startOpener(const QUrl& url) {
#ifdef _WIN32
    return QDesktopServices::openUrl(url);
#else
    auto* process = new QProcess(this);
    process->setProgram(QStringLiteral("xdg-open"));
    // Passed as a single argument without a shell; a space in a mail subject goes out as %20.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: system calls only.
    const PortAccessGrant grant = grant_;
    // The lambda holds its own copy of the grant, so the child does not reach through the launcher
    // for it.
    process->setChildProcessModifier([grant] { revokePortAccess(grant); });
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
    // Blocks for up to 5000 ms. A process that fails to start emits no finished(), so it is
    // deleted here instead of through the connection above.
    if (!process->waitForStarted(5000)) {
        process->deleteLater();
        return false;
    }
    return true;
#endif
}

}  // namespace kelvari
