/*
 * Talks to sway in single exchanges: swayRequest() opens a socket, sends one framed message,
 * collects the framed answer and closes the socket, so no connection is kept between calls.
 * swayCommand() looks for success in the reply, swayWindowPlace() searches the returned window
 * tree, and swayCommandOnceMapped() repeats a command from a timer. An exchange blocks the calling
 * thread while it waits for the socket.
 */
#include "app/desktop/sway_ipc.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <cstring>
#include <memory>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace kelvari {
namespace {

constexpr int kIpcWaitMs = 500;
constexpr int kRetryMs = 20;
// 50 tries 20 ms apart make about a second, longer if sway is slow to reply.
constexpr int kRetries = 50;
constexpr quint32 kRunCommand = 0;
constexpr quint32 kGetTree = 4;

// One message and its answer's payload; nothing when sway is not there or did not answer.
std::optional<QByteArray> swayRequest(quint32 type, const QByteArray& payload) {
#ifdef _WIN32
    (void)type;
    (void)payload;
    return std::nullopt;
#else
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    // A path that would fill sun_path is refused too, which leaves room for the closing zero
    // already in the cleared struct.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // 500 ms become 500000 microseconds; kIpcWaitMs must stay below 1000, as this field has to be
    // under a million.
    const timeval wait{0, kIpcWaitMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // "i3-ipc", the payload's length and the message type, in the machine's byte order; the
    // answer has the same header.
    QByteArray message("i3-ipc");
    const quint32 header[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    std::optional<QByteArray> answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == message.size()) {
        QByteArray reply;
        char buffer[4096];
        quint32 length = 0;
        // The stream may deliver the answer in pieces: 6 bytes of magic, 4 of length and 4 of type
        // make 14, so a payload of 20 is complete at 34 bytes. A timeout, error or close before
        // that leaves the answer empty.
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, qsizetype(n));
            if (reply.size() >= 14) {
                std::memcpy(&length, reply.constData() + 6, sizeof length);
                if (reply.size() >= 14 + qsizetype(length)) {
                    answer = reply.mid(14, length);
                    break;
                }
            }
        }
    }
    ::close(fd);
    return answer;
#endif
}

std::optional<QPoint> findWindow(const QJsonObject& node, qint64 pid, const QString& title) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid &&
        node.value(QStringLiteral("name")).toString() == title) {
        const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
        return QPoint(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt());
    }
    // The search goes depth first; floating windows are in a list of their own, so both lists are
    // walked.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (auto found = findWindow(child.toObject(), pid, title)) return found;
    return std::nullopt;
}

}  // namespace

bool swayAvailable() { return !qgetenv("SWAYSOCK").isEmpty(); }

QString swayCriteria(const QString& title) {
    // Sway takes the title as a regular expression: escaped and anchored, A+B becomes ^A\+B$ and
    // does not match a longer title.
    return QStringLiteral("[pid=%1 title=\"^%2$\"]")
        .arg(QCoreApplication::applicationPid())
        .arg(QRegularExpression::escape(title));
}

bool swayCommand(const QString& command) {
    const auto answer = swayRequest(kRunCommand, command.toUtf8());
    return answer &&
           (answer->contains("\"success\": true") || answer->contains("\"success\":true"));
}

void swayCommandOnceMapped(QObject* context, const QString& command,
                           std::function<void(bool)> done) {
    auto* retry = new QTimer(context);
    retry->setInterval(kRetryMs);
    auto tries = std::make_shared<int>(0);
    QObject::connect(retry, &QTimer::timeout, context, [=] {
        const bool ok = swayCommand(command);
        // The fiftieth failure falls through, and done then gets false; a success ends the tries
        // at once.
        if (!ok && ++*tries < kRetries) return;
        retry->deleteLater();
        if (done) done(ok);
    });
    retry->start();
}

std::optional<QPoint> swayWindowPlace(const QString& title) {
    const auto answer = swayRequest(kGetTree, {});
    if (!answer) return std::nullopt;
    // An answer that is not JSON gives an empty object, which matches no window.
    return findWindow(QJsonDocument::fromJson(*answer).object(), QCoreApplication::applicationPid(),
                      title);
}

}  // namespace kelvari
