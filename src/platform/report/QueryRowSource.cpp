/*
 * Forwards row movement and field access to m_query and hands each field out as a QVariant. A
 * query that is not yet active can be started through open(), which relies on m_opener to do it.
 */
#include "platform/report/QueryRowSource.h"

#include "platform/db/DateTime.h"
#include "platform/db/Query.h"

namespace orvex::report {

bool QueryRowSource::isOpen() const { return m_query.Active(); }

QStringList QueryRowSource::fieldNames() const { return m_query.FieldNames(); }

void QueryRowSource::first() { m_query.First(); }

void QueryRowSource::next() { m_query.Next(); }

bool QueryRowSource::eof() const { return m_query.Eof(); }

int QueryRowSource::rowCount() const { return m_query.KnownRecordCount(); }

// False once the query is active, so a repeated open() does not run m_opener again.
bool QueryRowSource::opensOnDemand() const { return m_opener && !m_query.Active(); }

void QueryRowSource::open()
{
    if (opensOnDemand())
        m_opener();
}

QVariant QueryRowSource::value(int field) const
{
    using orvex::db::FieldType;
    const orvex::db::Field& f = m_query.Fields(field);
    // An invalid QVariant keeps a null apart from a real 0, false or empty text.
    if (f.IsNull())
        return {};
    switch (f.DataType()) {
    // Both integer types come out as qlonglong.
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QVariant::fromValue<qlonglong>(f.AsLargeInt());
    case FieldType::Float:
        return f.AsFloat();
    case FieldType::DateTime:
        return orvex::db::QDateTimeFromDateTime(f.AsDateTime());
    case FieldType::Boolean:
        return f.AsBoolean();
    case FieldType::Blob:
        return f.AsBytes();
    default:
        return f.AsString();
    }
}

} // namespace orvex::report
