/*
 * Maps the player's state and actions onto two D-Bus adaptors attached to one service object.
 * Calls from the bus go through an adaptor to PlayerControl, and reads of playback, metadata and
 * volume build their value from a fresh status. In the other direction announceChanges() compares
 * the status with the snapshot in shown_ and sends the properties that differ. publish() has to
 * succeed first: without a bus name no change is sent.
 */
#include "app/desktop/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <algorithm>
#include <cmath>

#include "core/tuning.h"
#include "platform/project_info.h"

namespace kelvari {

namespace {
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Must equal the D-Bus Interface class info of MprisPlayerAdaptor, as the change signals carry
// this name.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.kelvari");

// There is no stopped state here: muted reads as Paused, so a Stop from a player ends up as Paused
// too.
QString playbackStatusOf(const PlayerStatus& status) {
    return status.muted ? QStringLiteral("Paused") : QStringLiteral("Playing");
}
double volumeOf(const PlayerStatus& status) { return double(status.volume) / kVolumePositions; }
}  // namespace

MprisService::MprisService(PlayerControl& player, QObject* owner)
    : QObject(owner), player_(player) {
    // No pointer is kept: as children the adaptors are deleted with the service, and
    // ExportAdaptors finds them among its children.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

bool MprisService::publish() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object goes on the bus before the name, so a program that sees the name appear can
    // already read the properties.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) return false;
    // Another program with other settings may have the plain name: players list instances too.
    for (const QString& name :
         {kServiceName, kServiceName + QStringLiteral(".instance") +
                            QString::number(QCoreApplication::applicationPid())}) {
        // The first name granted is kept; with process id 4321 the second try ends in
        // .instance4321. If both are refused, busName_ stays empty and the result is false.
        if (bus.registerService(name)) {
            busName_ = name;
            break;
        }
    }
    shown_ = player_.status();
    return !busName_.isEmpty();
}

// Station 0 counts as no stored station: station 3 gives a track id ending in station/3, while
// station 0 at frequency 101500 gives one ending in frequency/101500.
QVariantMap MprisService::metadataOf(const PlayerStatus& status) {
    // One track per stored station or frequency, so players see a new one on each tune.
    const QString id =
        status.station ? QStringLiteral("/org/kelvari/Kelvari/station/%1").arg(status.station)
                       : QStringLiteral("/org/kelvari/Kelvari/frequency/%1").arg(status.frequency);
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(id)));
    // RadioText+'s song where the station tags it; else the station, and the service name
    // where players show who is playing, under the title.
    const bool song = !status.songTitle.empty();
    map.insert(QStringLiteral("xesam:title"),
               QString::fromStdString(song ? status.songTitle : status.title));
    // A tagged song without an artist falls back to the service name, as does a station without a
    // tagged song.
    const std::string& artist =
        song && !status.songArtist.empty() ? status.songArtist : status.serviceName;
    if (!artist.empty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{QString::fromStdString(artist)});
    // The radio text as the free-form comment it is (not the album: players look up cover art
    // by album).
    if (!status.radioText.empty())
        map.insert(QStringLiteral("xesam:comment"),
                   QStringList{QString::fromStdString(status.radioText)});
    return map;
}

void MprisService::announceChanges() {
    if (busName_.isEmpty()) return;
    const PlayerStatus now = player_.status();
    // An empty shown_ equals no status, so in that case all the properties below are sent.
    if (shown_ == now) return;
    QVariantMap changed;
    if (!shown_ || shown_->muted != now.muted)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatusOf(now));
    if (!shown_ || shown_->volume != now.volume)
        changed.insert(QStringLiteral("Volume"), volumeOf(now));
    if (!shown_ || shown_->title != now.title || shown_->station != now.station ||
        shown_->frequency != now.frequency || shown_->serviceName != now.serviceName ||
        shown_->radioText != now.radioText || shown_->songArtist != now.songArtist ||
        shown_->songTitle != now.songTitle)
        changed.insert(QStringLiteral("Metadata"), metadataOf(now));
    if (!shown_ || shown_->anyStationStored != now.anyStationStored) {
        changed.insert(QStringLiteral("CanGoNext"), now.anyStationStored);
        changed.insert(QStringLiteral("CanGoPrevious"), now.anyStationStored);
    }
    // Stored before the early return, so a difference that maps to no property is not found again
    // next time.
    shown_ = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the new values, and the names of properties changed without
    // a value; the last list is empty because the values are sent along.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::identity() const { return QString::fromUtf8(kProductName); }
void MprisRootAdaptor::Raise() { service_->player().showWindow(); }
void MprisRootAdaptor::Quit() { service_->player().quit(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return playbackStatusOf(service_->player().status());
}
QVariantMap MprisPlayerAdaptor::metadata() const {
    return MprisService::metadataOf(service_->player().status());
}
double MprisPlayerAdaptor::volume() const { return volumeOf(service_->player().status()); }

void MprisPlayerAdaptor::setVolume(double volume) {
    // NaN would pass through the clamp unchanged, and lround has no defined result for it.
    if (std::isnan(volume)) return;
    const double clamped = std::clamp(volume, 0.0, 1.0);
    // Rounding undoes volumeOf(): a position read as a fraction and written back gives the same
    // position. A request of 1.5 is clamped to 1.0 and sets kVolumePositions.
    service_->player().setVolume(int32_t(std::lround(clamped * kVolumePositions)));
}

bool MprisPlayerAdaptor::canGoOn() const { return service_->player().status().anyStationStored; }

void MprisPlayerAdaptor::Next() { service_->player().nextStation(); }
void MprisPlayerAdaptor::Previous() { service_->player().previousStation(); }
void MprisPlayerAdaptor::Pause() { service_->player().mute(); }
void MprisPlayerAdaptor::Stop() { service_->player().mute(); }
void MprisPlayerAdaptor::Play() { service_->player().unmute(); }
void MprisPlayerAdaptor::PlayPause() { service_->player().toggleMute(); }

}  // namespace kelvari
