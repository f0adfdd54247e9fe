#pragma once
// Errors of the report engine. LayoutError names the layout element at
// fault (unknown field, handler, component, pipeline, bad value);
// ReportError is any other failure (no printer, unwritable file, closed
// query).

#include <stdexcept>

#include <QString>

namespace orvex::report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

class LayoutError : public ReportError {
public:
    using ReportError::ReportError;
};

} // namespace orvex::report
