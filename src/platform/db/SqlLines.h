#pragma once
// A query's statement text as a list of lines (the platform's string list).

#include <QString>
#include <QStringList>

namespace orvex::db {

class Query;

// Every change closes the query that owns the lines.
class SqlLines {
public:
    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_lines.size()); }
    const QString& operator[](int index) const;
    // Replaces line index.
    void setLine(int index, const QString& line);
    int IndexOf(const QString& line) const;
    // Lines joined by "\n" (each line ends with a line break, as the
    // platform's string lists do).
    QString Text() const;
    void setText(const QString& text);
    const QStringList& lines() const { return m_lines; }

private:
    friend class Query;
    void changed();
    QStringList m_lines;
    Query* m_owner = nullptr;
};

} // namespace orvex::db
