/*
 * Turns a picture with a mask colour into a window shape and lets the user drag the window by its
 * background. setActive derives the region from the stored picture and colour and sets it as the
 * window's mask; cutOutPicture gives the matching see-through picture for painting. Mouse events
 * come through an event filter on the window: a press on a drag spot starts a system move, or a
 * manual one that follows the pointer until the release. After a system move on Wayland the filter
 * also sits on the application until the button's state is known again.
 */
#include "app/window/window_shape.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvari {

// Works line by line: row notes which logical columns have a pixel to keep, then each run of them
// becomes a rectangle one pixel high.
QRegion regionFromPicture(const QImage& picture, QRgb maskColour) {
    if (picture.isNull()) return {};
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const qreal dpr = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    // Rounded up so that a partly filled last column counts: 5 device pixels at a ratio of 2 give
    // 3 logical ones.
    const int width = static_cast<int>(std::ceil(image.width() / dpr));
    const int height = static_cast<int>(std::ceil(image.height() / dpr));
    // Alpha is forced to opaque here and in the comparison, so red, green and blue alone decide.
    // cutOutPicture does the same, which keeps mask and picture in step.
    const QRgb key = maskColour | 0xFF000000;
    QRegion region;
    std::vector<bool> row(static_cast<size_t>(width));
    for (int ly = 0; ly < height; ++ly) {
        std::fill(row.begin(), row.end(), false);
        const int y0 = static_cast<int>(ly * dpr);
        const int y1 = std::min(image.height(), static_cast<int>(std::ceil((ly + 1) * dpr)));
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000) != key)
                    row[static_cast<size_t>(std::min(width - 1, static_cast<int>(x / dpr)))] = true;
        }
        for (int x = 0; x < width;) {
            if (!row[static_cast<size_t>(x)]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[static_cast<size_t>(x)]) ++x;
            region += QRect(start, ly, x - start, 1);
        }
    }
    return region;
}

QImage cutOutPicture(const QImage& picture, QRgb maskColour) {
    if (picture.isNull()) return {};
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = maskColour | 0xFF000000;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000) == key) line[x] = 0;
    }
    image.setDevicePixelRatio(picture.devicePixelRatio());
    return image;
}

WindowShaper::WindowShaper(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void WindowShaper::endUnseenRelease(QObject* watched, QEvent* event) {
    if (!releaseUnseen_) return;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        // A real one: Qt's view of the button is right again.
        releaseUnseen_ = false;
        qApp->removeEventFilter(this);
        return;
    }
    if (type != QEvent::MouseMove || watched != window_->windowHandle()) return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->buttons() & Qt::LeftButton) return;
    // The move is over and the pointer back with the button up: the release the compositor
    // kept, so that the pressed widget lets the pointer go (hover hints, other widgets).
    releaseUnseen_ = false;
    qApp->removeEventFilter(this);
    // sendEvent runs the window's filter again before it returns; the flag cleared above makes
    // that pass leave at once.
    QMouseEvent release(QEvent::MouseButtonRelease, mouse->position(), mouse->scenePosition(),
                        mouse->globalPosition(), Qt::LeftButton, Qt::NoButton, mouse->modifiers());
    QApplication::sendEvent(watched, &release);
}

void WindowShaper::makeShapedWindow(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Where the compositor ignores the mask for drawing (Wayland, Xwayland, a compositing X11
    // desktop) the transparent pixels are what cuts the window; elsewhere the mask does.
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAutoFillBackground(false);
}

// setPicture and setMaskColour just store their values; call setActive(true) again after them to
// cut the window anew.
void WindowShaper::setActive(bool active) {
    active_ = active;
    if (active_) {
        shape_ = regionFromPicture(picture_, maskColour_);
        window_->setMask(shape_);
    } else {
        shape_ = QRegion();
        window_->clearMask();
    }
}

void WindowShaper::addDragSurface(QWidget* widget) { dragSurfaces_.insert(widget); }

bool WindowShaper::isDragSpot(QPoint windowPos) const {
    const QWidget* child = window_->childAt(windowPos);
    return child == nullptr || dragSurfaces_.contains(child);
}

// Presses on the background picture and on the bare window reach the window by propagation
// (neither handles them), so watching the window is enough; childAt tells which it was.
bool WindowShaper::eventFilter(QObject* watched, QEvent* event) {
    endUnseenRelease(watched, event);
    if (watched != window_ || !active_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint pos = window_->mapFromGlobal(mouse->globalPosition().toPoint());
            if (!isDragSpot(pos)) return false;
            emit moveStarted();
            QWindow* handle = window_->windowHandle();
            // With no native window, or when the system move is refused, the filter moves the
            // window itself.
            manualMove_ = !(handle && handle->startSystemMove());
            // X11 gets the release; a Wayland compositor keeps it.
            if (!manualMove_ && !releaseUnseen_ &&
                QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
                releaseUnseen_ = true;
                qApp->installEventFilter(this);
            }
            // Keeps the grip under the pointer: pressed at (500, 300) with the frame at (420, 250)
            // the offset is (80, 50), and a move to (510, 305) puts the frame at (430, 255).
            grabOffset_ = mouse->globalPosition().toPoint() - window_->frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!manualMove_ || !(mouse->buttons() & Qt::LeftButton)) return false;
            window_->move(mouse->globalPosition().toPoint() - grabOffset_);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !manualMove_) return false;
            manualMove_ = false;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace kelvari
