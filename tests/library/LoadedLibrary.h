#pragma once
// The report library loaded through the host's own loader, with its test
// hooks when it is the test build.

#include "host/app/ReportLibrary.h"
#include "library/TestHooks.h"

#include <QString>

namespace orvex::test {

class LoadedLibrary : public host::ReportLibrary {
public:
    explicit LoadedLibrary(const char* path)
        : ReportLibrary(QString::fromLocal8Bit(path))
    {
        if (auto get = reinterpret_cast<TVen111TestHooks>(symbol("Ven111_TestHooks")))
            hooks = get();
    }
    const Ven111TestHooks* hooks = nullptr;
};

} // namespace orvex::test
