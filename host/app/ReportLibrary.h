#pragma once
// The report library loaded as a host loads it (dlopen, local symbols),
// with its three entry points; unloaded with the object. orvex-host and the
// library's tests load it through this one class.

#include "library/Ven111.h"

#include <QString>

namespace orvex::host {

class ReportLibrary {
public:
    // Raises std::runtime_error when the file cannot be loaded or lacks an
    // entry point.
    explicit ReportLibrary(const QString& path);
    ~ReportLibrary();
    ReportLibrary(const ReportLibrary&) = delete;
    ReportLibrary& operator=(const ReportLibrary&) = delete;

    // Another exported symbol of the library, or nullptr when it has none.
    void* symbol(const char* name) const;
    // Unloads the library now; dlclose's result (0 when unloaded). The entry
    // points are cleared.
    int unload();

    TDBSync DBSync = nullptr;
    TEx_F_RComissoesFaturamentoLiquidacao Ex_F_RComissoesFaturamentoLiquidacao = nullptr;
    TLibExit LibExit = nullptr;

private:
    void* m_handle = nullptr;
};

} // namespace orvex::host
