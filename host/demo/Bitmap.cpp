/*
 * Paints a small picture in memory and serialises it as an uncompressed 24-bit BMP. A shaded band
 * fills a top-down pixel buffer, the text is stamped over it from a 5 x 7 bitmap font, and the
 * rows then follow a 54-byte header in the file's bottom-up order. Both drawing steps go through
 * one clipping setter, so text too wide for the picture is cut at its edges.
 */
#include "host/demo/Bitmap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvex::host {

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost pixel.
struct Glyph {
    char ch;
    std::array<std::uint8_t, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
};

// A character that has no glyph, the blank among them, gives null; the caller then leaves its cell
// empty but still advances.
const Glyph* glyphFor(QChar ch)
{
    for (const Glyph& g : kGlyphs)
        if (QChar(QLatin1Char(g.ch)) == ch)
            return &g;
    return nullptr;
}

// Shifting makes the byte order independent of the machine: 2835 (0x0B13) in 4 bytes becomes 13 0B
// 00 00.
void putLE(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray makeLogoBitmap(int width, int height, unsigned rgb, const QString& text)
{
    // Pixels top-down, 3 bytes each (B, G, R).
    std::vector<std::uint8_t> pixels(size_t(width) * size_t(height) * 3);
    auto set = [&](int x, int y, unsigned colour) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = std::uint8_t(colour & 0xFF);
        p[1] = std::uint8_t((colour >> 8) & 0xFF);
        p[2] = std::uint8_t((colour >> 16) & 0xFF);
    };
    // With height 48 the shade falls from 100 percent on row 0 to 65 on row 47. qMax keeps the
    // divisor at 1 for a bitmap of a single row.
    for (int y = 0; y < height; ++y) {
        // A darker shade towards the bottom.
        const int shade = 100 - 35 * y / qMax(1, height - 1);
        const unsigned r = ((rgb >> 16) & 0xFF) * unsigned(shade) / 100;
        const unsigned g = ((rgb >> 8) & 0xFF) * unsigned(shade) / 100;
        const unsigned b = (rgb & 0xFF) * unsigned(shade) / 100;
        for (int x = 0; x < width; ++x)
            set(x, y, (r << 16) | (g << 8) | b);
    }
    // Height 48 gives scale 4. "ORVEX 1" is 7 cells of 24 pixels, 168 in all, so in a width of 180
    // it starts at x = 6 and y = 10. Wider text starts at x = 2.
    const int scale = qMax(1, height / 12);
    const int textWidth = int(text.size()) * 6 * scale;
    const int left = qMax(2, (width - textWidth) / 2);
    const int top = qMax(0, (height - 7 * scale) / 2);
    // A cell is 6 columns wide: 5 for the glyph and 1 as the gap to the next.
    for (int i = 0; i < text.size(); ++i) {
        const Glyph* glyph = glyphFor(text[i].toUpper());
        if (!glyph)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph->rows[size_t(row)] & (0x10 >> col))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            set(left + (i * 6 + col) * scale + dx, top + row * scale + dy, 0xFFFFFF);
    }

    // BMP rows are padded to a multiple of 4 bytes: width 180 needs 540 and stays there, width 181
    // needs 543 and takes 544.
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = std::uint32_t(rowBytes) * std::uint32_t(height);
    QByteArray out;
    out.reserve(int(54 + imageSize));
    out.append("BM", 2);
    putLE(out, 54 + imageSize, 4); // file size
    putLE(out, 0, 4); // reserved
    putLE(out, 54, 4); // offset of the pixels
    putLE(out, 40, 4); // BITMAPINFOHEADER
    putLE(out, std::uint32_t(width), 4);
    putLE(out, std::uint32_t(height), 4); // positive: rows bottom-up
    putLE(out, 1, 2); // planes
    putLE(out, 24, 2); // bits per pixel
    putLE(out, 0, 4); // no compression
    putLE(out, imageSize, 4);
    putLE(out, 2835, 4); // 72 dpi
    putLE(out, 2835, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    // The buffer is top-down, so its last row goes first to match the positive height in the
    // header.
    for (int y = height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(&pixels[size_t(y) * size_t(width) * 3]), width * 3);
        out.append(QByteArray(rowBytes - width * 3, '\0'));
    }
    return out;
}

} // namespace orvex::host
