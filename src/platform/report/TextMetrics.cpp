#include "platform/report/TextMetrics.h"

#include "platform/forms/Fonts.h"

#include <QFontMetricsF>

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

TextMetrics::TextMetrics(const FontSpec& spec) : m_font(MakeFont(spec, 12))
{
    m_font.setPixelSize(MeasureSize);
    m_scale = spec.Size * 25.4 / 72.0 / MeasureSize;
    const QFontMetricsF fm(m_font);
    m_lineHeight = fm.lineSpacing() * m_scale;
}

double TextMetrics::width(const QString& text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(text) * m_scale;
}

double TextMetrics::lineHeight() const
{
    return m_lineHeight;
}

QStringList TextMetrics::wrap(const QString& text, double widthMm) const
{
    const QFontMetricsF fm(m_font);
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
            if (fm.horizontalAdvance(candidate) <= limit || line.isEmpty()) {
                if (line.isEmpty() && fm.horizontalAdvance(piece.trimmed()) > limit) {
                    // A word wider than the box: cut it where it must be cut.
                    QString word = piece.trimmed();
                    while (!word.isEmpty()) {
                        qsizetype k = 1;
                        while (k < word.size() && fm.horizontalAdvance(word.left(k + 1)) <= limit)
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
