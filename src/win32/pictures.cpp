/*
 * Turns 32-bit bitmap files held in the program's resources into GDI bitmaps, then draws, samples
 * and converts them. The constructor does all the decoding, and the other methods read the same
 * top-down, premultiplied pixels, either through the bitmap handle or directly through bits_.
 * makeIcon goes through pixel() to get straight colours back, while outline scans the stored
 * values as they are. A picture that failed to load has null handles and zero size, which the
 * methods test for or loop over zero times.
 */
#include "win32/pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kelvari::win32 {

Picture::Picture(int id) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* file = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, found);
    if (!file || size < 14 + sizeof(BITMAPINFOHEADER)) return;
    BITMAPINFOHEADER header;
    // The info header follows the 14-byte file header, so it is not aligned for direct access and
    // is copied out.
    std::memcpy(&header, file + 14, sizeof header);
    DWORD offset;
    std::memcpy(&offset, file + 10, sizeof offset);
    // A negative height would mean rows stored top down, which the flipping loop below does not
    // handle. Returning here leaves the picture empty.
    if (header.biBitCount != 32 || header.biWidth <= 0 || header.biHeight <= 0 ||
        offset + DWORD(header.biWidth) * DWORD(header.biHeight) * 4 > size)
        return;
    width_ = header.biWidth;
    height_ = header.biHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) {
        width_ = height_ = 0;
        return;
    }
    bits_ = static_cast<unsigned*>(bits);
    // The file is bottom-up with straight alpha; AlphaBlend wants premultiplied.
    const auto* rows = reinterpret_cast<const unsigned char*>(file + offset);
    for (int y = 0; y < height_; ++y) {
        // Takes rows from the end of the file's pixels: with height 3, y = 0 reads file row 2.
        // Rows of 32-bit pixels need no padding, so width * 4 is the full stride.
        const unsigned char* src = rows + size_t(height_ - 1 - y) * size_t(width_) * 4;
        for (int x = 0; x < width_; ++x, src += 4) {
            const unsigned a = src[3];
            const unsigned b = src[0] * a / 255, g = src[1] * a / 255, r = src[2] * a / 255;
            bits_[y * width_ + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

Picture::~Picture() {
    // bits_ points into the DIB section's own memory and goes with it.
    if (bitmap_) DeleteObject(bitmap_);
}

// The members' default initialisers run first, so the swap leaves other empty.
Picture::Picture(Picture&& other) noexcept { *this = std::move(other); }

// The picture held here before passes to other, whose destructor frees it.
Picture& Picture::operator=(Picture&& other) noexcept {
    std::swap(bitmap_, other.bitmap_);
    std::swap(bits_, other.bits_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    return *this;
}

unsigned Picture::pixel(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const unsigned p = bits_[y * width_ + x];
    const unsigned a = p >> 24;
    if (a == 0) return 0;
    // Undoes the premultiplying with rounding, though not exactly: 200 at alpha 128 is stored as
    // 100 and comes back as (25500 + 64) / 128 = 199. The min keeps a channel within its byte.
    const auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void Picture::draw(HDC dc, int x, int y, int sx, int sy, int w, int h) const {
    if (!bitmap_) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap_);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, w, h, source, sx, sy, w, h, blend);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(source, old);
    DeleteDC(source);
}

HRGN Picture::outline() const {
    // One rectangle per run of non-black pixels in a row, handed over at once.
    std::vector<RECT> runs;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_;) {
            // Tests the premultiplied colour, so fully transparent pixels are left out along with
            // black ones.
            if ((bits_[y * width_ + x] & 0xFFFFFF) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width_ && (bits_[y * width_ + x] & 0xFFFFFF) != 0) ++x;
            // Right and bottom edges are exclusive: pixels 1 and 2 of row y give {1, y, 3, y + 1}.
            runs.push_back(RECT{start, y, x, y + 1});
        }
    }
    std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    region->rdh.dwSize = sizeof(RGNDATAHEADER);
    region->rdh.iType = RDH_RECTANGLES;
    region->rdh.nCount = DWORD(runs.size());
    region->rdh.nRgnSize = DWORD(runs.size() * sizeof(RECT));
    region->rdh.rcBound = RECT{0, 0, width_, height_};
    std::memcpy(region->Buffer, runs.data(), runs.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, DWORD(data.size()), region);
}

HICON Picture::makeIcon() const {
    if (!bitmap_) return nullptr;
    // Icons take straight alpha, and a mask for systems that draw without it.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour) return nullptr;
    // CreateBitmap takes rows padded to 16 bits: 16 pixels need 2 bytes, 17 need 4.
    const int stride = ((width_ + 15) / 16) * 2;
    std::vector<unsigned char> mask(size_t(stride) * size_t(height_), 0);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned p = pixel(x, y);
            static_cast<unsigned*>(bits)[y * width_ + x] = p;
            // A set bit lets the screen show through, and pixel() has given 0 for the colour
            // there. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if ((p >> 24) == 0) mask[size_t(y * stride + x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    HBITMAP maskBitmap = CreateBitmap(width_, height_, 1, 1, mask.data());
    ICONINFO icon{TRUE, 0, 0, maskBitmap, colour};
    HICON made = CreateIconIndirect(&icon);
    // CreateIconIndirect copies both bitmaps, so they are freed here, while the caller must
    // destroy the icon.
    DeleteObject(colour);
    DeleteObject(maskBitmap);
    return made;
}

}  // namespace kelvari::win32
