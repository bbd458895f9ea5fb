#include "app/tray/tray_fallback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "app/tray/status_icon.h"

namespace kelvari {

namespace {
// What the note says for a while after the close picture applied the properties.
const QString kAppliedNote = QStringLiteral("Properties applied and stored\nRight-click: menu");
constexpr int kAppliedNoteMs = 3000;
}  // namespace

TrayFallback::TrayFallback(StatusIcon* icon, QWidget* window, std::function<QMenu*()> menu)
    : QObject(window),
      icon_(icon),
      window_(window),
      menu_(std::move(menu)),
      note_(new QLabel(window)) {
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note_->setGeometry(kNotePlace);
    note_->hide();
    connect(icon, &StatusIcon::trayAvailabilityChanged, this,
            [this](bool available) { setActive(!available); });
    // Only a change between muted and playing matters, not the animation's pictures.
    connect(icon, &StatusIcon::pictureChanged, this, [this](int index) {
        if ((index == kMutedPicture) != noteMuted_) showNote();
    });
    connect(icon, &StatusIcon::hintChanged, this, [this] { showNote(); });
    connect(window_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (active_) menu_()->popup(window_->mapToGlobal(pos));
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { closing_ = true; });
    window_->installEventFilter(this);
}

QString TrayFallback::noteText(const QString& station, bool muted) {
    return QStringLiteral("%1\n%2\nRight-click: menu")
        .arg(station.isEmpty() ? QStringLiteral("No station") : station,
             muted ? QStringLiteral("Muted") : QStringLiteral("Playing"));
}

void TrayFallback::showNote() {
    if (!active_) return;
    const QString station =
        QFontMetrics(note_->font())
            .elidedText(icon_->hint().simplified(), Qt::ElideRight, note_->width());
    noteMuted_ = icon_->iconIndex() == kMutedPicture;
    note_->setText(noteText(station, noteMuted_));
}

void TrayFallback::setActive(bool active) {
    active_ = active;
    note_->setVisible(active);
    showNote();
    window_->setContextMenuPolicy(active ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (active)
        window_->show();
    else
        window_->hide();
}

// While it stands in for the icon, hiding the window (the close picture) would leave nothing
// to reach the program by: show it again once the hide is through.
bool TrayFallback::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::Close) closing_ = true;
        if (event->type() == QEvent::Hide && active_ && !closing_)
            QTimer::singleShot(0, window_, [this] {
                if (!active_ || closing_) return;
                window_->show();
                // Shown again at once, the window would not say that the close did anything.
                note_->setText(kAppliedNote);
                QTimer::singleShot(kAppliedNoteMs, note_, [this] { showNote(); });
            });
    }
    return false;
}

}  // namespace kelvari
