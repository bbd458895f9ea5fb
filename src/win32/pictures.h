#pragma once
// The program's pictures, as the Linux program draws them (the build's picture tool wrote them
// into the resources): device-independent bitmaps with their alpha, the tray icons, and the
// window's outline as a region.
#include <windows.h>

namespace kelvari::win32 {

// Resource numbers (kelvari.rc).
enum PictureId : int {
    kBackgroundPicture = 101,
    kAboutPicture,
    kConfigurationPicture,
    kBroadcastingPicture,
    kClosePicture,
    kClosePressedPicture,
    kMenuCellsPicture,
    kFirstTrayPicture,  // seven of them, 0 to 6
};
inline constexpr int kTrayPictureCount = 7;
inline constexpr int kMenuCellPixels = 10;
inline constexpr int kProgramIcon = 1;

// A 32-bit picture with premultiplied alpha, ready for AlphaBlend.
class Picture {
  public:
    Picture() = default;
    // Loads the resource; an empty picture when it is missing.
    explicit Picture(int id);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    HBITMAP bitmap() const { return bitmap_; }
    // Straight (not premultiplied) pixels, top row first: 0xAARRGGBB.
    unsigned pixel(int x, int y) const;
    // Draws the part (sx, sy, w, h) at (x, y), blended by its alpha.
    void draw(HDC dc, int x, int y, int sx, int sy, int w, int h) const;
    void draw(HDC dc, int x, int y) const { draw(dc, x, y, 0, 0, width_, height_); }
    // The pixels that are not pure black, as a window region.
    HRGN outline() const;
    // An icon of the whole picture (its alpha kept).
    HICON makeIcon() const;

  private:
    HBITMAP bitmap_ = nullptr;
    unsigned* bits_ = nullptr;  // premultiplied BGRA, top row first
    int width_ = 0, height_ = 0;
};

}  // namespace kelvari::win32
