#pragma once
// How the host's tools refuse their command line: the tool's name and what
// is wrong, then its usage, on stderr; exit status 2.

#include <QString>

#include <cstdio>

namespace orvex::host {

inline int usageError(const char* tool, const QString& message, const char* usage)
{
    std::fprintf(stderr, "%s: %s\n\n%s", tool, message.toLocal8Bit().constData(), usage);
    return 2;
}

} // namespace orvex::host
