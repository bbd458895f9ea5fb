#include "app/window/rds_box.h"

#include <QLabel>
#include <QPalette>

#include "app/window/panel_support.h"

namespace kelvari {
namespace {

QLabel* line(QWidget* parent, int left, int top, int width, int height,
             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(alignment);
    return place(l, left, top, width, height);
}

}  // namespace

RdsBox::RdsBox(QWidget* parent) : QWidget(parent) {
    // The clock takes what "00:00" needs, the name the rest.
    const int clockWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 2;
    name_ = line(this, 0, 0, kWidth - clockWidth, 16);
    QFont bold = font();
    bold.setBold(true);
    name_->setFont(bold);
    clock_ = line(this, kWidth - clockWidth, 0, clockWidth, 16, Qt::AlignRight | Qt::AlignTop);
    kind_ = line(this, 0, 16, 92, 16);
    tp_ = line(this, 92, 16, 19, 16, Qt::AlignRight | Qt::AlignTop);
    tp_->setText(QStringLiteral("TP"));
    tp_->setToolTip(QStringLiteral("The station sends traffic news"));
    ta_ = line(this, 112, 16, 19, 16, Qt::AlignRight | Qt::AlignTop);
    ta_->setText(QStringLiteral("TA"));
    ta_->setToolTip(QStringLiteral("Traffic news now"));
    text_ = line(this, 0, 34, kWidth, kHeight - 34);
    text_->setWordWrap(true);
    // What is off (TP, TA, the name before one came) is greyed as the panel's captions are not.
    QPalette pal = palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    resize(kWidth, kHeight);
    showRds(StationRds{});
}

void RdsBox::showRds(const StationRds& rds) {
    const RdsBoxLines lines = rdsBoxLines(rds);
    if (last_ == lines) return;
    last_ = lines;
    shown_ = lines;
    // A long name or type is cut where the box ends, not wrapped onto the next line.
    const auto cut = [](QLabel* label, const std::string& text) {
        const QString whole = QString::fromStdString(text);
        const QString fits = label->fontMetrics().elidedText(whole, Qt::ElideRight, label->width());
        label->setText(fits);
        label->setToolTip(fits == whole ? QString() : whole);
    };
    cut(name_, lines.name);
    name_->setEnabled(!rds.name.empty());
    clock_->setText(QString::fromStdString(lines.clock));
    cut(kind_, lines.kind);
    tp_->setVisible(lines.trafficSent);
    ta_->setVisible(lines.trafficSent);
    tp_->setEnabled(lines.traffic);
    ta_->setEnabled(lines.announcing);
    text_->setText(QString::fromStdString(lines.text));
    text_->setToolTip(text_->text());
}

}  // namespace kelvari
