#pragma once
// Every picture of the program, drawn in code so it stays sharp at any device pixel ratio.
// An image returned for a ratio carries it (QImage::devicePixelRatio), so its logical size is
// the size named here whatever the ratio.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QSize>
#include <QString>

namespace kelvari::artwork {

// The main window's background: the body, its blue edge and the product lettering. Every pixel
// outside the outline is pure black (0, 0, 0) and none inside is, so the window can be cut to
// the non-black pixels.
inline constexpr QSize kBackgroundSize{355, 388};
inline constexpr QRgb kBodyGrey = 0xFFBDBDBD;
inline constexpr QRgb kLetteringColour = 0xFF101010;  // near-black: pure black would be cut out
QImage background(qreal dpr = 1.0);
// The pixels the outline covers at ratio 1 (what the window is cut to).
QRegion backgroundRegion();

enum class PanelPicture { About, Configuration, Broadcasting, Sound };
QSize panelPictureSize(PanelPicture which);  // 40x23, 85x19, 79x30, 46x19
QImage panelPicture(PanelPicture which, qreal dpr = 1.0);
// The body left free on About's right and on Configuration's left, which stand side by side.
inline constexpr int kPanelPictureGap = 2;

inline constexpr QSize kClosePictureSize{13, 17};
QImage closePicture(bool pressed, qreal dpr = 1.0);

// The notification-area pictures, indexes 0 to 6: a small square with radio-wave arcs, the
// arcs reaching the picture's left and right edges. Each size is drawn for its own pixels.
inline constexpr int kTrayIconCount = 7;
// `recording`: with the red dot that tells a recording runs, in the lower right corner.
QImage trayIconImage(int index, int pixels = 16, bool recording = false);
// The sizes the icon carries: every slot height a tray gives from 14 to 48 pixels (a 16-pixel
// panel gives a 14-pixel slot), each also at device pixel ratio 2, so none is scaled.
inline constexpr int kTrayIconSmallest = 14;
inline constexpr int kTrayIconLargest = 48;
// Round the picture, a ring of this grey: 3:1 or more against panels from #404040 to #F0F0F0
// and against black and white (relative luminance 0.254, half-way in contrast between them).
inline constexpr QRgb kTrayRingColour = 0xFF8A8A8A;
// Index 0 to 6 at those sizes; an empty icon for any other index.
QIcon trayIcon(int index, bool recording = false);

// The tray menu's pictures, 10x10 each: 0 cross, 1 check mark, 2 wrench, 3 loudspeaker.
inline constexpr int kMenuCellCount = 4;
inline constexpr QSize kMenuCellSize{10, 10};
QImage menuCell(int cell, qreal dpr = 1.0);

// The program's icon for desktops and launchers: the playing picture (index 0) as drawn for
// kApplicationIconDesign pixels, scaled to any size.
inline constexpr int kApplicationIconDesign = 48;
QImage applicationIconImage(int pixels);
QIcon applicationIcon();

}  // namespace kelvari::artwork
