#pragma once
// Stand-in for the notification-area icon: what the handlers set on it (the picture index and
// the hint) and the clicks it reports. The real icon replaces it with the same interface.
#include <QObject>
#include <QString>

namespace kelvari {

class StatusIcon : public QObject {
    Q_OBJECT
  public:
    explicit StatusIcon(QObject* parent) : QObject(parent) {}

    // 0 playing, 1 muted, 2 to 6 stereo and animation pictures.
    void setIconIndex(int index) { iconIndex_ = index; }
    int iconIndex() const { return iconIndex_; }
    // Plain text: whoever shows it escapes it.
    void setHint(const QString& hint) { hint_ = hint; }
    QString hint() const { return hint_; }

  signals:
    // A left click, released (StatusIcon1Click).
    void clicked();

  private:
    int iconIndex_ = 0;
    QString hint_ = QStringLiteral("Kelvari");
};

}  // namespace kelvari
