/*
 * Keeps an error's text as a QString beside the UTF-8 copy that what() gives, and reads the ORA
 * code back from that text.
 */
#include "platform/db/Error.h"

namespace orvex::db {

DatabaseError::DatabaseError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

DatabaseError DatabaseError::cancel()
{
    return DatabaseError(QStringLiteral("ORA-01013: user requested cancel of current operation"));
}

int DatabaseError::oraCode() const
{
    if (!m_message.startsWith(QLatin1String("ORA-")))
        return 0;
    bool ok = false;
    // Exactly five characters after the prefix are parsed, so ORA-00942 gives 942.
    const int code = m_message.mid(4, 5).toInt(&ok);
    return ok ? code : 0;
}

} // namespace orvex::db
