// Build tool: writes the Windows program's pictures, drawn by the same artwork code as this
// program's, as the files its resources embed (src/win32/pictures). The Windows build has no Qt,
// so they are kept in the tree; a test draws them again and compares the bytes.
//
//   kelvari-win32-pictures DIR
//
// Every picture is a 32-bit bottom-up BMP with straight alpha; kelvari.ico is the program's icon.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/widgets/artwork.h"

namespace {

using namespace kelvari;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The BITMAPINFOHEADER and the pixels, bottom row first; `rows` is the height the header says
// (an icon's counts its mask too).
void putDib(std::vector<uint8_t>& out, const QImage& picture, int rows) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    put32(out, 40);
    put32(out, uint32_t(image.width()));
    put32(out, uint32_t(rows));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, uint32_t(image.width() * image.height() * 4));
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            out.push_back(uint8_t(qBlue(line[x])));
            out.push_back(uint8_t(qGreen(line[x])));
            out.push_back(uint8_t(qRed(line[x])));
            out.push_back(uint8_t(qAlpha(line[x])));
        }
    }
}

std::vector<uint8_t> bmpFile(const QImage& image) {
    std::vector<uint8_t> dib;
    putDib(dib, image, image.height());
    std::vector<uint8_t> out{'B', 'M'};
    put32(out, uint32_t(14 + dib.size()));
    put32(out, 0);
    put32(out, 14 + 40);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// An icon file of the given pictures: each its colours with alpha, then the mask (set where
// fully transparent), rows padded to 32 bits.
std::vector<uint8_t> icoFile(const std::vector<QImage>& pictures) {
    std::vector<std::vector<uint8_t>> entries;
    for (const QImage& picture : pictures) {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        std::vector<uint8_t> dib;
        putDib(dib, image, image.height() * 2);
        const int stride = ((image.width() + 31) / 32) * 4;
        for (int y = image.height() - 1; y >= 0; --y) {
            std::vector<uint8_t> row(size_t(stride), 0);
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            dib.insert(dib.end(), row.begin(), row.end());
        }
        entries.push_back(std::move(dib));
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, uint32_t(pictures.size()));
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        out.push_back(uint8_t(pictures[i].width() >= 256 ? 0 : pictures[i].width()));
        out.push_back(uint8_t(pictures[i].height() >= 256 ? 0 : pictures[i].height()));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, uint32_t(entries[i].size()));
        put32(out, offset);
        offset += uint32_t(entries[i].size());
    }
    for (const auto& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

bool write(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(dir + "/" + name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "kelvari-win32-pictures: cannot write %s/%s\n", dir.c_str(), name);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvari-win32-pictures DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string dir = argv[1];
    using artwork::PanelPicture;
    bool ok = write(dir, "background.bmp", bmpFile(artwork::background(1.0))) &&
              write(dir, "about.bmp", bmpFile(artwork::panelPicture(PanelPicture::About))) &&
              write(dir, "configuration.bmp",
                    bmpFile(artwork::panelPicture(PanelPicture::Configuration))) &&
              write(dir, "broadcasting.bmp",
                    bmpFile(artwork::panelPicture(PanelPicture::Broadcasting))) &&
              write(dir, "close.bmp", bmpFile(artwork::closePicture(false))) &&
              write(dir, "close-pressed.bmp", bmpFile(artwork::closePicture(true)));
    // The four menu pictures side by side, one 40 by 10 strip.
    const QSize cell = artwork::kMenuCellSize;
    QImage cells(cell.width() * artwork::kMenuCellCount, cell.height(),
                 QImage::Format_ARGB32_Premultiplied);
    cells.fill(Qt::transparent);
    for (int i = 0; i < artwork::kMenuCellCount; ++i) {
        const QImage one = artwork::menuCell(i);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                cells.setPixel(i * cell.width() + x, y, one.pixel(x, y));
    }
    ok = ok && write(dir, "menu-cells.bmp", bmpFile(cells));
    for (int i = 0; ok && i < artwork::kTrayIconCount; ++i) {
        const std::string name = "tray-" + std::to_string(i) + ".bmp";
        ok = write(dir, name.c_str(), bmpFile(artwork::trayIconImage(i, 16)));
    }
    ok = ok && write(dir, "kelvari.ico",
                     icoFile({artwork::applicationIconImage(16), artwork::applicationIconImage(32),
                              artwork::applicationIconImage(48)}));
    return ok ? 0 : 1;
}
