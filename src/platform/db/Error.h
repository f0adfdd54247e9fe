#pragma once
// Every failure of the database engine raises a DatabaseError whose text
// reads as the server's own, for example
// "ORA-00942: table or view does not exist".

#include <QString>

#include <stdexcept>

namespace orvex::db {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    // The message as the user-facing text (UTF-16).
    QString message() const { return m_message; }
    // The "ORA-nnnnn" code at the start of the message, or 0.
    int oraCode() const;
    // The code of a statement stopped on the user's request (see
    // Driver::interrupt); cancelled() tells such an error.
    static constexpr int Cancelled = 1013;
    bool cancelled() const { return oraCode() == Cancelled; }
    // The error a stopped statement raises.
    static DatabaseError cancel();

private:
    QString m_message;
};

} // namespace orvex::db
