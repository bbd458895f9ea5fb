#include "app/widgets/artwork.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "app/widgets/ui_fonts.h"

namespace kelvari::artwork {

namespace {

constexpr QRgb kEdgeBlue = 0xFF1E4E9E;
constexpr QRgb kEdgeLight = 0xFF7A9FDC;
constexpr QRgb kEdgeDark = 0xFF143672;
constexpr QRgb kGrooveDark = 0xFF8C8C8C;
constexpr QRgb kGrooveLight = 0xFFE4E4E4;

// An image of logical size `size` at ratio dpr, filled with `fill`.
QImage canvas(QSize size, qreal dpr, QColor fill) {
    if (dpr <= 0) dpr = 1.0;
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(fill);
    return image;
}

// The window's outline: a lettering tab at the upper left that runs into the main body with a
// soft inner curve; the close picture sits in the body's upper right corner.
QPainterPath outlinePath() {
    const qreal left = 1, top = 1, right = 354, bottom = 387;
    const qreal tabRight = 222, bodyTop = 95;
    const qreal rTab = 22, rBody = 14, rBottom = 28, fillet = 16;
    QPainterPath path;
    path.moveTo(left + rTab, top);
    path.lineTo(tabRight - rTab, top);
    path.quadTo(tabRight, top, tabRight, top + rTab);
    path.lineTo(tabRight, bodyTop - fillet);
    path.quadTo(tabRight, bodyTop, tabRight + fillet, bodyTop);
    path.lineTo(right - rBody, bodyTop);
    path.quadTo(right, bodyTop, right, bodyTop + rBody);
    path.lineTo(right, bottom - rBottom);
    path.quadTo(right, bottom, right - rBottom, bottom);
    path.lineTo(left + rBottom, bottom);
    path.quadTo(left, bottom, left, bottom - rBottom);
    path.lineTo(left, top + rTab);
    path.quadTo(left, top, left + rTab, top);
    path.closeSubpath();
    return path;
}

// The same outline moved `inset` pixels inwards (good enough for the bands of the edge).
QPainterPath insetPath(qreal inset) {
    QPainterPathStroker stroker;
    stroker.setWidth(inset * 2);
    stroker.setJoinStyle(Qt::RoundJoin);
    return outlinePath().subtracted(stroker.createStroke(outlinePath()));
}

QImage outlineMaskImage() {
    QImage image(kBackgroundSize, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(outlinePath(), QColor(kEdgeBlue));
    return image;
}

// Text fitted into `box`: the largest pixel size up to maxPixels whose width fits.
void drawFittedText(QPainter& p, const QRectF& box, const QString& text, int maxPixels,
                    QColor colour) {
    QFont font = arialFont(maxPixels, true);
    for (int px = maxPixels; px > 6; --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

QColor trayFill(int index) {
    switch (index) {
        case 1:
            return QColor(0xA4, 0xA4, 0xA4);
        case 2:
        case 5:
        case 6:
            return QColor(0xFF, 0x24, 0x1C);
        default:
            return QColor(0x9C, 0x08, 0x08);
    }
}
QColor trayOutline(int index) {
    switch (index) {
        case 1:
            return QColor(0x48, 0x48, 0x48);
        case 2:
        case 5:
        case 6:
            return QColor(0x90, 0x00, 0x00);
        default:
            return QColor(0x44, 0x00, 0x00);
    }
}

// One tray picture drawn for a square of `n` pixels, fitted to whole pixels at that size
// rather than scaled from one design: the square and the arcs' middle rows stay sharp.
// From the left: the outer arc, a gap, the inner arc, a gap, the square, mirrored on the right.
void drawTrayPicture(QPainter& p, int index, int n) {
    const bool inner = index != 3 && index != 5;
    const bool outer = index <= 2;
    const QColor fill = trayFill(index);
    const QColor arc = index == 1 ? QColor(0x6E, 0x6E, 0x6E) : fill;

    const int pen = std::max(1, int(std::lround(n / 12.0)));
    const int squareLeft = int(std::lround(n * 5 / 16.0));
    const int side = n - 2 * squareLeft;
    const int innerGap = std::max(1, (squareLeft - 2 * pen) / 2);
    const int innerLeft = squareLeft - innerGap - pen;

    // The square, on the pixel grid: outline, fill, a lighter line along its top.
    const int frame = std::max(1, n / 24);
    const QRect square(squareLeft, squareLeft, side, side);
    // (QRectF: smoothed edges when the picture is drawn scaled, as the launcher icon is.)
    p.fillRect(QRectF(square), trayOutline(index));
    const QRect face = square.adjusted(frame, frame, -frame, -frame);
    p.fillRect(QRectF(face), fill);
    p.fillRect(QRectF(face.left(), face.top(), std::max(1, face.width() / 2), frame),
               fill.lighter(140));

    // One-pixel arcs stay sharp drawn aliased; smoothing would only grey them out.
    p.setRenderHint(QPainter::Antialiasing, pen > 1);
    p.setPen(QPen(arc, pen, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c(n / 2.0, n / 2.0);
    auto arcs = [&](qreal radius, qreal halfSpan) {
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        const int a = int(std::lround(halfSpan * 16));
        p.drawArc(box, -a, 2 * a);            // right
        p.drawArc(box, 180 * 16 - a, 2 * a);  // left
    };
    if (outer) arcs(n / 2.0 - pen / 2.0, 55);
    if (inner) {
        const qreal radius = n / 2.0 - innerLeft - pen / 2.0;
        // As far round as it goes without touching the square.
        const qreal clear = (side / 2.0 + pen / 2.0 + 0.25) / radius;
        const qreal span = clear >= 1 ? 20 : std::min(50.0, std::acos(clear) * 180 / M_PI);
        arcs(radius, span);
    }
}

void drawMenuCell(QPainter& p, int cell) {
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (cell) {
        case 0: {  // cross
            p.setPen(QPen(QColor(0xC4, 0x10, 0x10), 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2.2, 2.2), QPointF(7.8, 7.8));
            p.drawLine(QPointF(7.8, 2.2), QPointF(2.2, 7.8));
            break;
        }
        case 1: {  // check mark
            p.setPen(
                QPen(QColor(kLetteringColour), 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{QPointF(1.6, 5.2), QPointF(4.0, 7.6), QPointF(8.4, 2.0)});
            break;
        }
        case 2: {  // wrench: handle down-left, open jaw up-right
            const QColor steel(0x4A, 0x56, 0x6A);
            p.setPen(QPen(steel, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2.0, 8.0), QPointF(5.6, 4.4));
            p.setPen(Qt::NoPen);
            p.setBrush(steel);
            p.drawEllipse(QPointF(6.8, 3.2), 2.6, 2.6);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setBrush(Qt::black);
            p.translate(7.6, 2.4);
            p.rotate(45);
            p.drawRect(QRectF(-0.9, -2.8, 1.8, 2.8));
            break;
        }
        case 3: {  // loudspeaker with waves
            const QColor dark(0x30, 0x30, 0x38);
            p.setPen(Qt::NoPen);
            p.setBrush(dark);
            p.drawPolygon(QPolygonF{QPointF(0.8, 3.6), QPointF(2.8, 3.6), QPointF(5.2, 1.2),
                                    QPointF(5.2, 8.8), QPointF(2.8, 6.4), QPointF(0.8, 6.4)});
            p.setPen(QPen(dark, 1.0, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(4.6, 3.0, 4.0, 4.0), -50 * 16, 100 * 16);
            p.drawArc(QRectF(3.6, 1.0, 8.0, 8.0), -45 * 16, 90 * 16);
            break;
        }
        default:
            break;
    }
}

}  // namespace

QRegion backgroundRegion() {
    const QImage image = outlineMaskImage();
    const QRgb black = QColor(Qt::black).rgb();
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            if (line[x] == black) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && line[x] != black) ++x;
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

QImage background(qreal dpr) {
    QImage image = canvas(kBackgroundSize, dpr, Qt::black);
    QPainter p(&image);

    // The 1x outline first, blocky, so every pixel the window is cut to is edge-coloured at any
    // ratio; the smooth outline is drawn over it.
    const QRegion region = backgroundRegion();
    for (const QRect& r : region) p.fillRect(r, QColor(kEdgeBlue));
    // Nothing is drawn outside the pixels the window is cut to.
    p.setClipRegion(region);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(outlinePath(), QColor(kEdgeBlue));
    p.fillPath(insetPath(1.0), QColor(kEdgeDark));
    p.fillPath(insetPath(1.6), QColor(kEdgeBlue));
    p.fillPath(insetPath(3.2), QColor(kEdgeLight));
    p.fillPath(insetPath(4.2), QColor(kBodyGrey));

    // A groove around the panels' area.
    const QRectF groove(36.5, 112.5, 292, 202);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(kGrooveDark), 1.0));
    p.drawRoundedRect(groove, 6, 6);
    p.setPen(QPen(QColor(kGrooveLight), 1.0));
    p.drawRoundedRect(groove.translated(1, 1), 6, 6);
    // Nothing more between the groove and the pictures: the editor's Save and Delete row sits
    // there, on the plain body.

    // The product lettering, engraved: a light shadow under near-black letters.
    QFont font = arialFont(44, true);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(font);
    const QPointF base(20, 68);
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    p.drawText(base + QPointF(1.2, 1.2), "Kelvari");
    p.setPen(QColor(kLetteringColour));
    p.drawText(base, "Kelvari");
    // A rule under the name, in the edge's blue.
    p.setPen(QPen(QColor(kEdgeBlue), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 75), QPointF(172, 75));
    return image;
}

QSize panelPictureSize(PanelPicture which) {
    switch (which) {
        case PanelPicture::About:
            return {40, 23};
        case PanelPicture::Configuration:
            return {85, 19};
        case PanelPicture::Broadcasting:
            return {79, 30};
        case PanelPicture::Sound:
            return {46, 19};
    }
    return {};
}

QImage panelPicture(PanelPicture which, qreal dpr) {
    const QSize size = panelPictureSize(which);
    QImage image = canvas(size, dpr, QColor(kBodyGrey));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // About ends where Configuration begins: each keeps a strip of body on that side, so the two
    // read as two keys.
    const qreal leftGap = which == PanelPicture::Configuration ? kPanelPictureGap : 0;
    const qreal rightGap = which == PanelPicture::About ? kPanelPictureGap : 0;
    const QRectF key =
        QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5 + leftGap, 0.5, -0.5 - rightGap, -0.5);
    QLinearGradient shade(key.topLeft(), key.bottomLeft());
    shade.setColorAt(0, QColor(0xEE, 0xEE, 0xEE));
    shade.setColorAt(1, QColor(0xA6, 0xA6, 0xA6));
    p.setPen(QPen(QColor(kEdgeBlue), 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(key, 5, 5);
    QString text;
    int maxPixels = 13;
    switch (which) {
        case PanelPicture::About:
            text = "About";
            break;
        case PanelPicture::Configuration:
            text = "Configuration";
            break;
        case PanelPicture::Broadcasting:
            text = "Broadcasting";
            maxPixels = 14;
            break;
        case PanelPicture::Sound:
            text = "Sound";
            break;
    }
    QRectF box = key.adjusted(2, 1, -2, -1);
    if (which == PanelPicture::Broadcasting) {
        // The taller picture carries a little mast above its word.
        const qreal cx = size.width() / 2.0;
        p.setPen(QPen(QColor(kEdgeBlue), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx, 4), QPointF(cx, 11));
        p.drawArc(QRectF(cx - 3.5, 2.0, 7, 7), -50 * 16, 100 * 16);
        p.drawArc(QRectF(cx - 3.5, 2.0, 7, 7), 130 * 16, 100 * 16);
        p.drawArc(QRectF(cx - 6.5, -1.0, 13, 13), -40 * 16, 80 * 16);
        p.drawArc(QRectF(cx - 6.5, -1.0, 13, 13), 140 * 16, 80 * 16);
        box = QRectF(3, 11, size.width() - 6, size.height() - 12);
    }
    drawFittedText(p, box, text, maxPixels, QColor(kLetteringColour));
    return image;
}

QImage closePicture(bool pressed, qreal dpr) {
    QImage image = canvas(kClosePictureSize, dpr, QColor(kBodyGrey));
    QPainter p(&image);
    const QRectF face(0, 1, 13, 15);
    // A small bevelled button: light top-left and dark bottom-right when up, the other way when
    // pressed, with the X moved one pixel down and right.
    p.fillRect(face, pressed ? QColor(0xAE, 0xAE, 0xAE) : QColor(0xC8, 0xC8, 0xC8));
    const QColor light(0xF4, 0xF4, 0xF4), dark(0x5A, 0x5A, 0x5A);
    p.setPen(pressed ? dark : light);
    p.drawLine(QPointF(0.5, 1.5), QPointF(11.5, 1.5));
    p.drawLine(QPointF(0.5, 1.5), QPointF(0.5, 15.5));
    p.setPen(pressed ? light : dark);
    p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 15.5));
    p.drawLine(QPointF(0.5, 15.5), QPointF(12.5, 15.5));
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal d = pressed ? 1.0 : 0.0;
    p.setPen(QPen(QColor(kLetteringColour), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5 + d, 5.5 + d), QPointF(9.0 + d, 11.0 + d));
    p.drawLine(QPointF(9.0 + d, 5.5 + d), QPointF(3.5 + d, 11.0 + d));
    return image;
}

QImage trayIconImage(int index, int pixels, bool recording) {
    QImage image(std::max(pixels, 0), std::max(pixels, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (index < 0 || index >= kTrayIconCount || pixels <= 0) return image;
    {
        // Drawn a pixel in from each edge, then ringed, so the picture shows on any panel.
        QImage body(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        body.fill(Qt::transparent);
        QPainter b(&body);
        b.translate(1, 1);
        drawTrayPicture(b, index, pixels - 2);
        b.end();
        // The picture's own pixels are the mostly covered ones (a smoothed arc's faint fringe
        // goes); the ring is every pixel beside them, so it alone meets the panel.
        const auto core = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < pixels && y < pixels && qAlpha(body.pixel(x, y)) >= 128;
        };
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x) {
                if (core(x, y)) {
                    // Over the ring's grey, so a partly covered pixel is opaque too.
                    const QRgb c = body.pixel(x, y);
                    const int a = qAlpha(c);
                    const auto over = [&](int channel, int ring) {
                        return std::min(255, channel + ring * (255 - a) / 255);
                    };
                    image.setPixel(x, y,
                                   qRgba(over(qRed(c), qRed(kTrayRingColour)),
                                         over(qGreen(c), qGreen(kTrayRingColour)),
                                         over(qBlue(c), qBlue(kTrayRingColour)), 255));
                    continue;
                }
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) near = core(x + dx, y + dy);
                if (near) image.setPixel(x, y, kTrayRingColour);
            }
    }
    QPainter p(&image);
    if (recording) {
        // A recording's red dot with a white ring, so it shows on the red pictures too.
        p.setRenderHint(QPainter::Antialiasing, true);
        const qreal d = std::max(6.0, pixels * 0.45);
        const QRectF dot(pixels - d, pixels - d, d, d);
        p.setPen(QPen(Qt::white, std::max(1.0, d / 6)));
        p.setBrush(QColor(0xE0, 0x00, 0x00));
        p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    return image;
}

QIcon trayIcon(int index, bool recording) {
    QIcon icon;
    if (index < 0 || index >= kTrayIconCount) return icon;
    // Every size a tray asks for, also at twice the pixels, so none is scaled.
    for (int px = kTrayIconSmallest; px <= kTrayIconLargest; ++px)
        icon.addPixmap(QPixmap::fromImage(trayIconImage(index, px, recording)));
    for (int px = 2 * (kTrayIconLargest / 2 + 1); px <= 2 * kTrayIconLargest; px += 2)
        icon.addPixmap(QPixmap::fromImage(trayIconImage(index, px, recording)));
    return icon;
}

QImage menuCell(int cell, qreal dpr) {
    QImage image = canvas(kMenuCellSize, dpr, Qt::transparent);
    if (cell < 0 || cell >= kMenuCellCount) return image;
    QPainter p(&image);
    drawMenuCell(p, cell);
    return image;
}

QImage applicationIconImage(int pixels) {
    // One scalable picture for launchers (data/icons/kelvari.svg draws the same): the 48 pixel
    // tray picture, scaled.
    QImage image(std::max(pixels, 0), std::max(pixels, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pixels <= 0) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(pixels / qreal(kApplicationIconDesign), pixels / qreal(kApplicationIconDesign));
    drawTrayPicture(p, 0, kApplicationIconDesign);
    return image;
}

QIcon applicationIcon() {
    QIcon icon;
    for (int px : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(applicationIconImage(px)));
    return icon;
}

}  // namespace kelvari::artwork
