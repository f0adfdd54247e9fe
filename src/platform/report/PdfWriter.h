#pragma once
// A PDF file written straight from display lists: one text operator per
// text (glyph strings of a CID font, Identity-H), TrueType fonts embedded
// as subsets cut by HarfBuzz, a ToUnicode map so that texts, accents
// included, can be searched and copied, page streams deflated. Pages look
// as PaintPage draws them.

#include "platform/report/DisplayList.h"

class QIODevice;

namespace orvex::report {

// Writes doc to out. ReportError when a font cannot be embedded or the
// device refuses the bytes.
void WritePdf(const Document& doc, QIODevice& out);

} // namespace orvex::report
