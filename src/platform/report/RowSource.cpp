/*
 * Reads values by index from memory rows, or by case-insensitive name from a pipeline's printed
 * record. attach() must run before value(), since it loads the names that fieldIndex() searches.
 */
#include "platform/report/RowSource.h"

#include "platform/report/ReportError.h"

namespace orvex::report {

QVariant MemoryRowSource::value(int field) const
{
    if (m_pos >= m_rows.size() || field < 0)
        return {};
    const auto& row = m_rows[m_pos];
    // A row shorter than the field list reads as null.
    return std::size_t(field) < row.size() ? row[std::size_t(field)] : QVariant();
}

void Pipeline::attach()
{
    if (!m_source)
        throw ReportError(QStringLiteral("Pipeline %1 has no data source").arg(m_name));
    if (!m_source->isOpen())
        throw ReportError(QStringLiteral("Pipeline %1: its query is not open").arg(m_name));
    m_upperNames.clear();
    m_lookup.clear();
    for (const QString& n : m_source->fieldNames())
        m_upperNames << n.toUpper();
    // Drops the previous record; value() gives null until setRecord() is called.
    m_record = nullptr;
}

int Pipeline::fieldIndex(const QString& field) const
{
    const auto found = m_lookup.constFind(field);
    if (found != m_lookup.constEnd())
        return *found;
    const int i = int(m_upperNames.indexOf(field.toUpper()));
    // Misses are cached as -1; once 256 spellings are held, new ones are searched each time.
    if (m_lookup.size() < 256)
        m_lookup.insert(field, i);
    return i;
}

QVariant Pipeline::value(const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw LayoutError(QStringLiteral("Pipeline %1 has no field \"%2\"").arg(m_name, field));
    if (!m_record || std::size_t(i) >= m_record->size())
        return {};
    return (*m_record)[std::size_t(i)];
}

} // namespace orvex::report
