/*
 * Holds a statement as a list of lines and tells the owning query, if there is one, of each
 * change. The notice goes out before the lines are touched, so the query still sees the old text
 * during sqlChanged. Indexes are checked earlier still, so a bad one raises without disturbing the
 * query.
 */
#include "platform/db/SqlLines.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

namespace orvex::db {

void SqlLines::changed()
{
    if (m_owner)
        m_owner->sqlChanged();
}

void SqlLines::Add(const QString& line)
{
    changed();
    m_lines << line;
}

void SqlLines::Insert(int index, const QString& line)
{
    // An index equal to the size is allowed and appends.
    if (index < 0 || index > m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    changed();
    m_lines.insert(index, line);
}

void SqlLines::Delete(int index)
{
    if (index < 0 || index >= m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    changed();
    m_lines.removeAt(index);
}

void SqlLines::Clear()
{
    changed();
    m_lines.clear();
}

const QString& SqlLines::operator[](int index) const
{
    if (index < 0 || index >= m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_lines[index];
}

void SqlLines::setLine(int index, const QString& line)
{
    if (index < 0 || index >= m_lines.size())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    changed();
    m_lines[index] = line;
}

int SqlLines::IndexOf(const QString& line) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SqlLines::Text() const
{
    QString out;
    for (const QString& l : m_lines) {
        out += l;
        out += QLatin1Char('\n');
    }
    return out;
}

void SqlLines::setText(const QString& text)
{
    changed();
    m_lines.clear();
    QString t = text;
    t.remove(QLatin1Char('\r'));
    // Only one final line break is dropped, the one Text() adds: "a\n\n" gives "a" and a blank
    // line.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    // Tests the text as given: "" leaves no lines, while "\n" leaves one blank line.
    if (!text.isEmpty())
        m_lines = t.split(QLatin1Char('\n'));
}

} // namespace orvex::db
