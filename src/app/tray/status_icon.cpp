#include "app/tray/status_icon.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QTextDocument>
#include <QWheelEvent>
#include <cstdio>
#include <cstdlib>

#include "app/tray/menu_popup.h"
#include "app/tray/status_notifier_item.h"
#include "app/widgets/artwork.h"

namespace kelvari {

namespace {

// Plain text, so Qt's tooltip breaks lines only where the hint does: as rich text its label
// wraps a short text at a half or a quarter of its width ("/dev/" then "radio0"). Only a hint
// that Qt would take for markup goes as rich text, escaped and never wrapped, to read as typed.
// Nothing for an empty hint: an empty tooltip still pops up an empty box.
QString xembedToolTip(const QString& hint) {
    if (hint.isEmpty() || !Qt::mightBeRichText(hint)) return hint;
    QString rich = QStringLiteral("<p style=\"white-space:pre\">");
    rich += hint.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return rich + QStringLiteral("</p>");
}

}  // namespace

StatusIcon::StatusIcon(QObject* parent)
    : QObject(parent), busItem_(new StatusNotifierItem(QDBusConnection::sessionBus(), this)) {
    probe_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    poll_.setInterval(2000);
    connect(&poll_, &QTimer::timeout, this, &StatusIcon::updateHost);
    connect(busItem_, &StatusNotifierItem::hostStateChanged, this, &StatusIcon::updateHost);
    connect(busItem_, &StatusNotifierItem::activated, this,
            [this] { handleActivation(QSystemTrayIcon::Trigger); });
    // At the place the host gives: on Wayland the pointer's position is not known outside
    // the program's own windows.
    connect(busItem_, &StatusNotifierItem::contextMenuRequested, this, &StatusIcon::openMenu);
    connect(busItem_, &StatusNotifierItem::secondaryActivated, this,
            [this] { handleActivation(QSystemTrayIcon::MiddleClick); });
    connect(busItem_, &StatusNotifierItem::scrolled, this, &StatusIcon::handleWheel);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &StatusIcon::printStats);
    setIconIndex(0);
    setHint("Kelvari");
}

StatusIcon::~StatusIcon() { printStats(); }

void StatusIcon::printStats() {
    if (statsPrinted_ || qEnvironmentVariable("KELVARI_TRAY_STATS") != "1") return;
    statsPrinted_ = true;
    std::fprintf(stderr, "kelvari: tray picture changes: %d\n", changes_);
    std::fflush(stderr);
}

void StatusIcon::setIconIndex(int index) {
    if (index < 0 || index >= artwork::kTrayIconCount || index == index_) return;
    // A bus host spends milliseconds on each picture: the animation goes slower there.
    pace_.setGap(host_ == Host::Bus ? kBusFrameGapMs : 0);
    const std::optional<int> shown = pace_.next(index, clock_());
    if (!shown) return;
    index = *shown;
    index_ = index;
    busItem_->setIconIndex(index);
    if (tray_) tray_->setIcon(icon(index));
    ++changes_;
    emit pictureChanged(index);
}

void StatusIcon::setHint(const QString& text) {
    hint_ = text;
    busItem_->setToolTip(text);
    if (tray_) tray_->setToolTip(xembedToolTip(text));
    emit hintChanged(text);
}

QString StatusIcon::desktopToolTip() const { return xembedToolTip(hint_); }

void StatusIcon::exportMenu(const QList<QAction*>& items) { busItem_->setMenuItems(items); }

const QIcon& StatusIcon::icon(int index) {
    // Each picture is drawn the first time it is shown: most runs never show some of them.
    QIcon& cached = icons_[recording_ ? 1 : 0][index];
    if (cached.isNull()) cached = artwork::trayIcon(index, recording_);
    return cached;
}

void StatusIcon::setRecording(bool recording) {
    if (recording == recording_) return;
    recording_ = recording;
    busItem_->setRecording(recording);
    if (tray_ && index_ >= 0) tray_->setIcon(icon(index_));
    ++changes_;
    emit pictureChanged(index_);
}

QSystemTrayIcon& StatusIcon::xembedIcon() {
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setIcon(icon(index_));
        tray_->setToolTip(xembedToolTip(hint_));
        tray_->installEventFilter(this);
        connect(tray_.get(), &QSystemTrayIcon::activated, this, &StatusIcon::handleActivation);
    }
    return *tray_;
}

void StatusIcon::show() {
    shown_ = true;
    busItem_->start();
    updateHost();
}

void StatusIcon::hide() {
    shown_ = false;
    poll_.stop();
    if (tray_) tray_->hide();
    busItem_->stop();
    host_ = Host::None;
}

void StatusIcon::updateHost() {
    if (!shown_) return;
    switch (busItem_->hostState()) {
        case StatusNotifierItem::HostState::Hosted:
            if (tray_) tray_->hide();
            host_ = Host::Bus;
            poll_.stop();
            setAvailable(true);
            return;
        case StatusNotifierItem::HostState::Asking:
            return;  // the watcher's answer decides
        default:
            break;
    }
    // No bus host: the XEmbed area, asked only now so that Qt's icon is never its bus one.
    if (host_ == Host::XEmbed || probe_()) {
        xembedIcon().show();
        host_ = Host::XEmbed;
        poll_.stop();
        setAvailable(true);
        return;
    }
    host_ = Host::None;
    poll_.start();
    setAvailable(false);
}

void StatusIcon::setAvailable(bool available) {
    if (available == trayAvailable_) return;
    trayAvailable_ = available;
    emit trayAvailabilityChanged(available);
}

void StatusIcon::openMenu(QPoint globalPos) {
    if (menu_) popUpMenu(menu_, globalPos);
    emit menuRequested(globalPos);
}

void StatusIcon::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger: {
            // XEmbed sends Trigger then DoubleClick for a double click; bus hosts send an
            // Activate per press, some one more for the double click itself. Whatever comes
            // within the interval of the toggle belongs to the same double click.
            const qint64 now = clock_();
            if (lastTrigger_ >= 0 && now - lastTrigger_ < QApplication::doubleClickInterval())
                return;
            lastTrigger_ = now;
            emit clicked();
            return;
        }
        case QSystemTrayIcon::Context:
            return openMenu(QCursor::pos());
        case QSystemTrayIcon::DoubleClick:
            // XEmbed's second press: the double click is over, a press after it is a new click.
            lastTrigger_ = -1;
            return;
        case QSystemTrayIcon::MiddleClick:
            emit middleClicked();
            return;
        default:
            return;  // Unknown
    }
}

void StatusIcon::handleWheel(int delta) {
    if (delta == 0) return;
    int notches = 0;
    // Once a host has sent a whole notch, it counts in 120ths (a touchpad's small steps add up).
    if (std::abs(delta) >= 120) wheelInNotches_ = true;
    if (!wheelInNotches_) {
        notches = delta > 0 ? -1 : 1;
    } else {
        // A turn back first uses up what was left over in the other direction.
        if ((wheelRest_ > 0) != (delta > 0)) wheelRest_ = 0;
        wheelRest_ += delta;
        notches = wheelRest_ / 120;
        wheelRest_ -= notches * 120;
    }
    if (notches != 0) emit wheelTurned(notches);
}

bool StatusIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tray_.get() && event->type() == QEvent::Wheel) {
        const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
        // A wheel turned sideways is not the volume's.
        if (std::abs(angle.y()) >= std::abs(angle.x())) handleWheel(angle.y());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvari
