/*
 * Lets the user list, add and remove the receiver's alarms and timed recordings, on two tabs built
 * by the same helpers. The schedules stay in the receiver: a button handler gathers the controls
 * into an entry, or takes the number kept in the chosen row, passes it on and shows the outcome's
 * message. refresh() then refills both lists and both station boxes. While the dialog is shown, a
 * timer compares a text snapshot of the receiver's state with the one from the last refresh, so
 * changes made elsewhere appear too.
 */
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
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/alarm_schedule.h"
#include "core/receiver/receiver.h"
#include "core/tuning.h"

namespace kelvari {

namespace {

// The list, the time, the day boxes and the station of a page, named with prefix.
QListWidget* makeList(QWidget* page, QVBoxLayout* layout, const QString& prefix) {
    auto* list = new QListWidget(page);
    // The prefix keeps the names of the two pages' like controls apart, such as "alarmList" and
    // "recordingList".
    list->setObjectName(prefix + QStringLiteral("List"));
    layout->addWidget(list);
    return list;
}

QTimeEdit* makeTime(QWidget* page, QFormLayout* form, const QString& prefix) {
    auto* time = new QTimeEdit(QTime(7, 0), page);
    time->setObjectName(prefix + QStringLiteral("Time"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("&Time:"), time);
    return time;
}

std::array<QCheckBox*, 7> makeDays(QWidget* page, QFormLayout* form, const QString& prefix) {
    std::array<QCheckBox*, 7> days{};
    auto* dayRow = new QHBoxLayout;
    const char* const names[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // The index counts from Monday as 0, and whenChosen() uses the same index as the bit number,
    // so the order of the names matters.
    for (int d = 0; d < 7; ++d) {
        days[size_t(d)] = new QCheckBox(QString::fromLatin1(names[d]), page);
        days[size_t(d)]->setObjectName(prefix + QStringLiteral("Day%1").arg(d));
        dayRow->addWidget(days[size_t(d)]);
    }
    form->addRow(QStringLiteral("Days (none: once):"), dayRow);
    return days;
}

QComboBox* makeStation(QWidget* page, QFormLayout* form, const QString& prefix) {
    auto* station = new QComboBox(page);
    station->setObjectName(prefix + QStringLiteral("Station"));
    form->addRow(QStringLiteral("&Station:"), station);
    return station;
}

QLabel* makeMessage(QWidget* page, QVBoxLayout* layout, const QString& prefix) {
    auto* message = new QLabel(page);
    message->setObjectName(prefix + QStringLiteral("Message"));
    // Plain text, because a label would otherwise guess the format and could take a message with
    // tags in it for rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    return message;
}

// One line per entry of a listing, each starting with its number; the entry chosen stays so.
void showListing(QListWidget* list, const std::string& listing, bool any) {
    const QListWidgetItem* current = list->currentItem();
    // Only the same entry: a number another start has since given to another is not chosen.
    const QString chosen = current ? current->text() : QString();
    // This deletes the items, so the chosen text is copied before it and current must not be used
    // after it.
    list->clear();
    // An empty schedule's listing is not parsed: std::stoi below throws on a line that does not
    // start with a number.
    if (!any) return;
    size_t from = 0;
    while (from <= listing.size()) {
        // The last line has no newline, so find() gives npos and the minimum cuts it to the size.
        // For "1 a\n2 b", of size 7, the lines are 0 to 3 and 4 to 7, then from becomes 8 and the
        // loop ends. A listing that ended in a newline would yield an empty last line, which
        // std::stoi rejects.
        const size_t end = std::min(listing.find('\n', from), listing.size());
        const std::string line = listing.substr(from, end - from);
        auto* item = new QListWidgetItem(QString::fromStdString(line), list);
        // std::stoi stops at the first character after the digits. The number is kept with the row
        // because the remove handlers pass it to the receiver, which need not agree with the row's
        // position.
        item->setData(Qt::UserRole, std::stoi(line));
        if (!chosen.isEmpty() && item->text() == chosen) list->setCurrentItem(item);
        from = end + 1;
    }
}

void showStations(QComboBox* station, const StationTable& stations) {
    // Remembered by slot and not by row, since rows shift when a slot before them is filled or
    // emptied.
    const QVariant chosen = station->currentData();
    station->clear();
    // Slot 0 stands for no fixed station; the real slots start at 1.
    station->addItem(QStringLiteral("What is tuned then"), 0);
    for (int slot = 1; slot <= StationTable::kSlots; ++slot) {
        const StationSlot& s = stations.slot(slot);
        // The name goes in last, so a "%1" within it is not taken for a place to fill.
        if (s.Used)
            station->addItem(QStringLiteral("%1: %2").arg(slot).arg(QString::fromStdString(s.Name)),
                             slot);
    }
    // findData() gives -1 when the remembered slot is no longer used, and the maximum turns that
    // into row 0, the tuned station.
    station->setCurrentIndex(std::max(0, station->findData(chosen)));
}

Alarm whenChosen(const QTimeEdit* time, const std::array<QCheckBox*, 7>& days,
                 const QComboBox* station) {
    Alarm when;
    when.hour = time->time().hour();
    when.minute = time->time().minute();
    // Each checked day sets its own bit: Monday and Wednesday give 1 + 4 = 5.
    for (int d = 0; d < 7; ++d)
        if (days[size_t(d)]->isChecked()) when.days |= uint8_t(1u << d);
    when.slot = station->currentData().toInt();
    return when;
}

}  // namespace

AlarmDialog::AlarmDialog(Receiver& receiver, QWidget* owner) : QDialog(owner), receiver_(receiver) {
    setObjectName(QStringLiteral("alarmDialog"));
    setWindowTitle(QStringLiteral("Kelvari alarms and recordings"));
    auto* dialogLayout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("alarmPages"));
    dialogLayout->addWidget(pages_);
    auto* page = new QWidget(pages_);
    auto* layout = new QVBoxLayout(page);
    const QString prefix = QStringLiteral("alarm");
    list_ = makeList(page, layout, prefix);

    auto* form = new QFormLayout;
    time_ = makeTime(page, form, prefix);
    days_ = makeDays(page, form, prefix);
    station_ = makeStation(page, form, prefix);
    volume_ = new QSpinBox(page);
    volume_->setObjectName(QStringLiteral("alarmVolume"));
    volume_->setRange(0, kVolumePositions);
    // The special text takes the place of the lowest value, 0, which setAlarm() treats as no
    // volume of its own.
    volume_->setSpecialValueText(QStringLiteral("as the slider"));
    volume_->setValue(8);
    form->addRow(QStringLiteral("&Volume:"), volume_);
    fade_ = new QSpinBox(page);
    fade_->setObjectName(QStringLiteral("alarmFade"));
    fade_->setRange(0, kMaxFadeSeconds);
    fade_->setSuffix(QStringLiteral(" s"));
    fade_->setValue(kDefaultFadeSeconds);
    form->addRow(QStringLiteral("&Fade-in:"), fade_);
    layout->addLayout(form);
    message_ = makeMessage(page, layout, prefix);

    auto* alarmButtons = new QHBoxLayout;
    set_ = new QPushButton(QStringLiteral("Set a&larm"), page);
    set_->setObjectName(QStringLiteral("setAlarm"));
    remove_ = new QPushButton(QStringLiteral("&Remove"), page);
    remove_->setObjectName(QStringLiteral("removeAlarm"));
    alarmButtons->addStretch();
    alarmButtons->addWidget(set_);
    alarmButtons->addWidget(remove_);
    layout->addLayout(alarmButtons);
    connect(set_, &QPushButton::clicked, this, [this] { setAlarm(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeAlarm(); });
    pages_->addTab(page, QStringLiteral("&Alarms"));
    // Built only after pages_ exists, since the page takes it as its parent.
    pages_->addTab(makeRecordingPage(), QStringLiteral("R&ecordings"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    dialogLayout->addWidget(buttons);
    // The Close button has the reject role, so a click on it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Looked at each second while shown: a stale list would remove by a number that another
    // start has since given to another entry.
    follow_ = new QTimer(this);
    follow_->setInterval(1000);
    connect(follow_, &QTimer::timeout, this, [this] {
        // Refilling only on a difference leaves the lists and an open station box undisturbed
        // while nothing changes.
        if (shownText() != shown_) refresh();
    });
}

void AlarmDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first comparison comes one interval after showing, not at once.
    follow_->start();
}

void AlarmDialog::hideEvent(QHideEvent* event) {
    follow_->stop();
    QDialog::hideEvent(event);
}

std::string AlarmDialog::shownText() const {
    // A snapshot used only for comparing, so its form is free, but it must cover whatever
    // refresh() shows; a part left out would not be followed. The station names are in it because
    // the station boxes list them.
    std::string text =
        receiver_.alarms().listing() + '\n' + receiver_.timedRecordings().listing() + '\n';
    const StationTable& stations = receiver_.stations();
    for (int slot = 1; slot <= StationTable::kSlots; ++slot)
        if (stations.slot(slot).Used)
            text += std::to_string(slot) + stations.slot(slot).Name + '\n';
    return text;
}

QWidget* AlarmDialog::makeRecordingPage() {
    auto* page = new QWidget(pages_);
    auto* layout = new QVBoxLayout(page);
    const QString prefix = QStringLiteral("recording");
    // The second page's controls are kept together in recordings_, apart from the alarm page's own
    // members.
    RecordingPage& r = recordings_;
    r.list = makeList(page, layout, prefix);
    auto* form = new QFormLayout;
    r.time = makeTime(page, form, prefix);
    r.days = makeDays(page, form, prefix);
    r.station = makeStation(page, form, prefix);
    r.minutes = new QSpinBox(page);
    r.minutes->setObjectName(QStringLiteral("recordingMinutes"));
    // Starts at 1, so a recording of no length cannot be asked for here.
    r.minutes->setRange(1, kMaxRecordingMinutes);
    r.minutes->setSuffix(QStringLiteral(" min"));
    r.minutes->setValue(kDefaultRecordingMinutes);
    form->addRow(QStringLiteral("&Length:"), r.minutes);
    r.muted = new QCheckBox(QStringLiteral("&Muted: recorded with the speaker off"), page);
    r.muted->setObjectName(QStringLiteral("recordingMuted"));
    form->addRow(QString(), r.muted);
    layout->addLayout(form);
    r.message = makeMessage(page, layout, prefix);

    auto* buttons = new QHBoxLayout;
    r.setButton = new QPushButton(QStringLiteral("Set re&cording"), page);
    r.setButton->setObjectName(QStringLiteral("setRecording"));
    r.removeButton = new QPushButton(QStringLiteral("&Remove"), page);
    r.removeButton->setObjectName(QStringLiteral("removeRecording"));
    buttons->addStretch();
    buttons->addWidget(r.setButton);
    buttons->addWidget(r.removeButton);
    layout->addLayout(buttons);
    connect(r.setButton, &QPushButton::clicked, this, [this] { setRecording(); });
    connect(r.removeButton, &QPushButton::clicked, this, [this] { removeRecording(); });
    return page;
}

void AlarmDialog::refresh() {
    const AlarmSchedule& alarms = receiver_.alarms();
    // Unreadable entries count as content too: the listing is skipped only when there are neither
    // alarms nor unreadable entries.
    showListing(list_, alarms.listing(), !alarms.alarms().empty() || !alarms.unreadable().empty());
    showStations(station_, receiver_.stations());
    const RecordingSchedule& timed = receiver_.timedRecordings();
    showListing(recordings_.list, timed.listing(),
                !timed.recordings().empty() || !timed.unreadable().empty());
    showStations(recordings_.station, receiver_.stations());
    // Taken last, to match what was just filled in; without it the timer would find a difference
    // at each tick and refill everything.
    shown_ = shownText();
}

void AlarmDialog::setAlarm() {
    Alarm alarm = whenChosen(time_, days_, station_);
    // At 0, "as the slider", the volume keeps the value a new Alarm starts with.
    if (volume_->value() > 0) alarm.volume = volume_->value();
    alarm.fadeSeconds = fade_->value();
    const ActionOutcome outcome = receiver_.addAlarm(alarm);
    message_->setText(QString::fromStdString(outcome.message));
    // Run whatever the outcome, so the list is current at once and does not wait for the timer.
    refresh();
}

void AlarmDialog::removeAlarm() {
    const QListWidgetItem* item = list_->currentItem();
    // Nothing is current before a choice, and also after a refresh in which the chosen entry's
    // text was no longer found.
    if (!item) {
        message_->setText(QStringLiteral("Choose the alarm to remove in the list."));
        return;
    }
    // The number is read before refresh(), which deletes the item.
    const ActionOutcome outcome = receiver_.removeAlarm(item->data(Qt::UserRole).toInt());
    message_->setText(QString::fromStdString(outcome.message));
    refresh();
}

void AlarmDialog::setRecording() {
    TimedRecording recording;
    // Time, days and station are gathered as for an alarm; the length and the muting are the
    // recording's own.
    recording.when = whenChosen(recordings_.time, recordings_.days, recordings_.station);
    recording.minutes = recordings_.minutes->value();
    recording.muted = recordings_.muted->isChecked();
    const ActionOutcome outcome = receiver_.addTimedRecording(recording);
    recordings_.message->setText(QString::fromStdString(outcome.message));
    refresh();
}

void AlarmDialog::removeRecording() {
    const QListWidgetItem* item = recordings_.list->currentItem();
    if (!item) {
        recordings_.message->setText(QStringLiteral("Choose the recording to remove in the list."));
        return;
    }
    // As with alarms, the number comes from the row's data, and item is not valid after the
    // refresh below.
    const ActionOutcome outcome = receiver_.removeTimedRecording(item->data(Qt::UserRole).toInt());
    recordings_.message->setText(QString::fromStdString(outcome.message));
    refresh();
}

}  // namespace kelvari
