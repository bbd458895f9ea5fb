#include "app/window/alarm_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/alarm_schedule.h"
#include "core/receiver/receiver.h"
#include "core/tuning.h"

namespace kelvari {

AlarmDialog::AlarmDialog(Receiver& receiver, QWidget* owner) : QDialog(owner), receiver_(receiver) {
    setObjectName(QStringLiteral("alarmDialog"));
    setWindowTitle(QStringLiteral("Kelvari alarms"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("alarmList"));
    layout->addWidget(list_);

    auto* form = new QFormLayout;
    time_ = new QTimeEdit(QTime(7, 0), this);
    time_->setObjectName(QStringLiteral("alarmTime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("&Time:"), time_);
    auto* dayRow = new QHBoxLayout;
    const char* const names[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int d = 0; d < 7; ++d) {
        days_[size_t(d)] = new QCheckBox(QString::fromLatin1(names[d]), this);
        days_[size_t(d)]->setObjectName(QStringLiteral("alarmDay%1").arg(d));
        dayRow->addWidget(days_[size_t(d)]);
    }
    form->addRow(QStringLiteral("Days (none: once):"), dayRow);
    station_ = new QComboBox(this);
    station_->setObjectName(QStringLiteral("alarmStation"));
    form->addRow(QStringLiteral("&Station:"), station_);
    volume_ = new QSpinBox(this);
    volume_->setObjectName(QStringLiteral("alarmVolume"));
    volume_->setRange(0, kVolumePositions);
    volume_->setSpecialValueText(QStringLiteral("as the slider"));
    volume_->setValue(8);
    form->addRow(QStringLiteral("&Volume:"), volume_);
    fade_ = new QSpinBox(this);
    fade_->setObjectName(QStringLiteral("alarmFade"));
    fade_->setRange(0, kMaxFadeSeconds);
    fade_->setSuffix(QStringLiteral(" s"));
    fade_->setValue(kDefaultFadeSeconds);
    form->addRow(QStringLiteral("&Fade-in:"), fade_);
    layout->addLayout(form);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("alarmMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    layout->addWidget(message_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    set_ = buttons->addButton(QStringLiteral("&Set alarm"), QDialogButtonBox::ActionRole);
    set_->setObjectName(QStringLiteral("setAlarm"));
    remove_ = buttons->addButton(QStringLiteral("&Remove"), QDialogButtonBox::ActionRole);
    remove_->setObjectName(QStringLiteral("removeAlarm"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(set_, &QPushButton::clicked, this, [this] { setAlarm(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeAlarm(); });
}

void AlarmDialog::refresh() {
    list_->clear();
    const AlarmSchedule& alarms = receiver_.alarms();
    const std::string listing = alarms.listing();
    if (!alarms.alarms().empty() || !alarms.unreadable().empty()) {
        // One line per alarm, which starts with its number.
        size_t from = 0;
        while (from <= listing.size()) {
            const size_t end = std::min(listing.find('\n', from), listing.size());
            const std::string line = listing.substr(from, end - from);
            auto* item = new QListWidgetItem(QString::fromStdString(line), list_);
            item->setData(Qt::UserRole, std::stoi(line));
            from = end + 1;
        }
    }
    const QVariant chosen = station_->currentData();
    station_->clear();
    station_->addItem(QStringLiteral("What is tuned then"), 0);
    for (int slot = 1; slot <= StationTable::kSlots; ++slot) {
        const StationSlot& s = receiver_.stations().slot(slot);
        if (s.Used)
            station_->addItem(
                QStringLiteral("%1: %2").arg(slot).arg(QString::fromStdString(s.Name)), slot);
    }
    station_->setCurrentIndex(std::max(0, station_->findData(chosen)));
}

void AlarmDialog::setAlarm() {
    Alarm alarm;
    alarm.hour = time_->time().hour();
    alarm.minute = time_->time().minute();
    for (int d = 0; d < 7; ++d)
        if (days_[size_t(d)]->isChecked()) alarm.days |= uint8_t(1u << d);
    alarm.slot = station_->currentData().toInt();
    if (volume_->value() > 0) alarm.volume = volume_->value();
    alarm.fadeSeconds = fade_->value();
    const ActionOutcome outcome = receiver_.addAlarm(alarm);
    message_->setText(QString::fromStdString(outcome.message));
    refresh();
}

void AlarmDialog::removeAlarm() {
    const QListWidgetItem* item = list_->currentItem();
    if (!item) {
        message_->setText(QStringLiteral("Choose the alarm to remove in the list."));
        return;
    }
    const ActionOutcome outcome = receiver_.removeAlarm(item->data(Qt::UserRole).toInt());
    message_->setText(QString::fromStdString(outcome.message));
    refresh();
}

}  // namespace kelvari
