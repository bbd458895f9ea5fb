#pragma once
// The station's RDS in the station editor, where its how-to stands on a card without RDS: the
// service name with the station's clock beside it, the programme type with TP and TA (lit
// when set), and the radio text over the lines below.
#include <QWidget>
#include <optional>

#include "core/station_rds.h"

class QLabel;

namespace kelvari {

class RdsBox : public QWidget {
    Q_OBJECT
  public:
    explicit RdsBox(QWidget* parent);
    void showRds(const StationRds& rds);
    const RdsBoxLines& shown() const { return shown_; }

    QLabel* nameLine() const { return name_; }
    QLabel* clockLine() const { return clock_; }
    QLabel* kindLine() const { return kind_; }
    QLabel* trafficProgrammeMark() const { return tp_; }
    QLabel* trafficAnnouncementMark() const { return ta_; }
    QLabel* textLines() const { return text_; }

    static constexpr int kWidth = 131, kHeight = 98;

  private:
    QLabel* name_;
    QLabel* clock_;
    QLabel* kind_;
    QLabel* tp_;
    QLabel* ta_;
    QLabel* text_;
    std::optional<RdsBoxLines> last_;
    RdsBoxLines shown_;
};

}  // namespace kelvari
