#pragma once
// Where the desktop has no notification area the program must not run invisible: the main
// window stays shown and offers the tray menu's commands on the right button, until a
// notification area appears; then the window hides and the icon takes over.
#include <QObject>

class QMenu;
class QWidget;

namespace kelvari {

class StatusIcon;

class TrayFallback : public QObject {
    Q_OBJECT
  public:
    // Watches `icon`; `window` shows `menu` while there is no notification area. Connect it
    // before StatusIcon::show().
    TrayFallback(StatusIcon* icon, QWidget* window, QMenu* menu);

    // The window stands in for the icon now.
    bool isActive() const { return active_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setActive(bool active);

    QWidget* window_;
    QMenu* menu_;
    bool active_ = false;
    bool closing_ = false;
};

}  // namespace kelvari
