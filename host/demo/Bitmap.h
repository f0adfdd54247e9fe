#pragma once

#include <QByteArray>
#include <QString>

// Small Windows bitmaps (BMP) for the demo companies' logos.
namespace orvex::host {

// A 24-bit BMP of width x height pixels: a band in the colour rgb
// (0xRRGGBB) with the word mark and the text (upper-case letters, digits,
// blanks) in white block letters.
QByteArray makeLogoBitmap(int width, int height, unsigned rgb, const QString& text);

} // namespace orvex::host
