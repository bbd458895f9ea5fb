#pragma once
// The link and e-mail launcher of the information panel. Port rights pass to programs we
// start (ioperm survives fork and exec); only the port thread holds them, and the child gives
// back whatever it might have before the opener runs. As root nothing is started and the
// address is shown.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/ports/port_access_check.h"

namespace kelvari {

class LinkLauncher : public QObject {
    Q_OBJECT
  public:
    // Hands the address to the desktop's opener; false when that could not be started.
    using Start = std::function<bool(const QUrl& url)>;
    // Shows an address the user has to open by hand.
    using ShowAddress = std::function<void(const QString& address)>;

    explicit LinkLauncher(PortAccessGrant grant, QObject* parent = nullptr);

    void setStart(Start start) { start_ = std::move(start); }
    void setShowAddress(ShowAddress show) { showAddress_ = std::move(show); }
    void setRunningAsRoot(std::function<bool()> asRoot) { runningAsRoot_ = std::move(asRoot); }

    // A web address in the browser; one without a scheme is taken as http.
    void openAddress(const QString& address);
    // A new e-mail message to `address` with `subject`.
    void startMail(const QString& address, const QString& subject);

    static QUrl webUrl(const QString& address);
    static QUrl mailUrl(const QString& address, const QString& subject);

  private:
    void launch(const QUrl& url, const QString& address);
    bool startOpener(const QUrl& url);

    PortAccessGrant grant_;
    Start start_;
    ShowAddress showAddress_;
    std::function<bool()> runningAsRoot_;
};

}  // namespace kelvari
