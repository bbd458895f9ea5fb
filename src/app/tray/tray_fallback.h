#pragma once
// Where the desktop has no notification area the program must not run invisible: the main
// window stays shown and offers the tray menu's commands on the right button, until a
// notification area appears; then the window hides and the icon takes over. Meanwhile a short
// note on the window says what the icon would: the station, playing or muted, and where the
// menu is.
#include <QObject>
#include <QRect>
#include <functional>

class QLabel;
class QMenu;
class QWidget;

namespace kelvari {

class StatusIcon;

class TrayFallback : public QObject {
    Q_OBJECT
  public:
    // Watches `icon`; `window` shows the menu `menu` gives while there is no notification
    // area, asking for it only on the first right click. Connect it before StatusIcon::show().
    TrayFallback(StatusIcon* icon, QWidget* window, std::function<QMenu*()> menu);

    // The window stands in for the icon now.
    bool isActive() const { return active_; }

    // The note, shown while the window stands in; its place is the main window's free body
    // below the panels, left of the panel pictures.
    QLabel* note() const { return note_; }
    static constexpr QRect kNotePlace{10, 324, 104, 44};
    static QString noteText(const QString& station, bool muted);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setActive(bool active);
    void showNote();

    StatusIcon* icon_;
    QWidget* window_;
    std::function<QMenu*()> menu_;
    QLabel* note_;
    bool noteMuted_ = false;
    static constexpr int kMutedPicture = 1;
    bool active_ = false;
    bool closing_ = false;
};

}  // namespace kelvari
