#pragma once
// Errors of the report engine. LayoutError names the layout element at
// fault (unknown field, handler, component, pipeline, bad value);
// NoPrinterError says that no printer is installed, in the user's words;
// ReportError is any other failure (unwritable file, closed query).

#include "platform/forms/UserFacingError.h"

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

class NoPrinterError : public ReportError, public forms::UserFacingError {
public:
    using ReportError::ReportError;
};

// A run stopped on request (Report::Cancel) before its pages were all made.
class Cancelled : public ReportError {
public:
    Cancelled()
        : ReportError(QStringLiteral("Relatório cancelado"))
    {
    }
};

} // namespace orvex::report
