#pragma once

#include <QString>

#include <stdexcept>

namespace orvex::automation {

// An outside application that cannot be reached or a document it cannot take.
class AutomationError : public std::runtime_error {
public:
    explicit AutomationError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace orvex::automation
