#include "platform/report/TextMetrics.h"

#include "platform/forms/Fonts.h"

#include <QFontMetricsF>
#include <QRawFont>

#include <algorithm>

namespace orvex::report {

namespace {
constexpr int MeasureSize = 1000; // pixels per em while measuring
}

QFont MakeFont(const FontSpec& spec, double pointSize)
{
    QFont f(forms::SubstituteFamily(spec.Name));
    f.setPointSizeF(pointSize);
    f.setBold(spec.Bold);
    f.setItalic(spec.Italic);
    f.setUnderline(spec.Underline);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

TextMetrics::TextMetrics(const FontSpec& spec)
    : m_font(MakeFont(spec, 12))
{
    m_font.setPixelSize(MeasureSize);
    m_scale = spec.Size * 25.4 / 72.0 / MeasureSize;
    const QFontMetricsF fm(m_font);
    m_lineHeight = fm.lineSpacing() * m_scale;
    m_raw = QRawFont::fromFont(m_font);
    m_advances.assign(CachedChars, -1.0f);
}

// Devices draw a text's characters one glyph each, unshaped: its width is
// the sum of their advances, read once per character (asking the font
// engine each time costs an outline load at this size).
double TextMetrics::advance(QStringView text) const
{
    double sum = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= CachedChars || ch.isSurrogate())
            return QFontMetricsF(m_font).horizontalAdvance(text.toString());
        float& a = m_advances[c];
        if (a < 0) {
            quint32 glyph = 0;
            int count = 1;
            m_raw.glyphIndexesForChars(&ch, 1, &glyph, &count);
            QPointF p;
            m_raw.advancesForGlyphIndexes(&glyph, &p, 1, QRawFont::UseDesignMetrics);
            a = float(p.x());
        }
        sum += a;
    }
    return sum;
}

double TextMetrics::lineHeight() const { return m_lineHeight; }

QString TextMetrics::clip(const QString& text, double widthMm, Align align, double textAdvance) const
{
    const double limit = (widthMm + 0.005) / m_scale; // rounding of the stored box
    if ((textAdvance >= 0 ? textAdvance : advance(text)) <= limit)
        return text;
    // Characters kept from the start (left), the end (right) or both ends
    // (centred); the widths grow with the count, so search it.
    auto part = [&](qsizetype keep) {
        switch (align) {
        case Align::Left:
            return text.left(keep);
        case Align::Right:
            return text.right(keep);
        case Align::Center:
            return text.mid((text.size() - keep) / 2, keep);
        }
        return QString();
    };
    qsizetype lo = 0, hi = text.size() - 1; // lo fits, hi + 1 does not
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (advance(part(mid)) <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    QString kept = part(lo);
    // Never keep half of a surrogate pair.
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    if (!kept.isEmpty() && kept.front().isLowSurrogate())
        kept.remove(0, 1);
    return kept;
}

void FitText(const TextMetrics& m, Align align, bool autoSize, double minX, double maxX, double& x, double& w,
             QString& text, double textAdvance)
{
    if (autoSize) {
        const double needed = textAdvance >= 0 ? m.width(textAdvance) : m.width(text);
        if (needed > w) {
            if (align == Align::Right)
                x -= needed - w;
            else if (align == Align::Center)
                x -= (needed - w) / 2;
            w = needed;
        }
        if (x + w > maxX)
            x = maxX - w;
        if (x < minX) {
            w -= minX - x;
            x = minX;
            w = std::min(w, maxX - minX);
        }
    }
    text = m.clip(text, w, align, textAdvance);
}

QStringList TextMetrics::wrap(const QString& text, double widthMm) const
{
    const double limit = widthMm / m_scale;
    QStringList lines;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    for (const QString& paragraph : normalized.split(u'\n')) {
        QString line;
        qsizetype i = 0;
        const qsizetype n = paragraph.size();
        if (n == 0) {
            lines << QString();
            continue;
        }
        while (i < n) {
            // Next word with the blanks before it.
            qsizetype j = i;
            while (j < n && paragraph[j].isSpace())
                ++j;
            while (j < n && !paragraph[j].isSpace())
                ++j;
            const QString piece = paragraph.mid(i, j - i);
            const QString candidate = line + piece;
            if (advance(candidate) <= limit || line.isEmpty()) {
                if (line.isEmpty() && advance(piece.trimmed()) > limit) {
                    // A word wider than the box: cut it where it must be cut.
                    QString word = piece.trimmed();
                    while (!word.isEmpty()) {
                        qsizetype k = 1;
                        while (k < word.size() && advance(word.left(k + 1)) <= limit)
                            ++k;
                        if (k < word.size()) {
                            lines << word.left(k);
                            word = word.mid(k);
                        } else {
                            line = word;
                            word.clear();
                        }
                    }
                } else {
                    line = line.isEmpty() ? piece.trimmed() : candidate;
                }
                i = j;
            } else {
                lines << line;
                line.clear();
                // The blanks at the break go with it.
                while (i < n && paragraph[i].isSpace())
                    ++i;
            }
        }
        lines << line;
    }
    return lines;
}

} // namespace orvex::report
