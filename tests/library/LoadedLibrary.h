#pragma once
// The report library loaded as a host loads it (dlopen), with its entry
// points and, in its test build, its test hooks. Unloaded with the object.

#include "library/TestHooks.h"
#include "library/Ven111.h"

#include <QString>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace orvex::test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path)
    {
        m_handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
        DBSync = reinterpret_cast<TDBSync>(::dlsym(m_handle, "DBSync"));
        Ex_F = reinterpret_cast<TEx_F_RComissoesFaturamentoLiquidacao>(
            ::dlsym(m_handle, "Ex_F_RComissoesFaturamentoLiquidacao"));
        LibExit = reinterpret_cast<TLibExit>(::dlsym(m_handle, "LibExit"));
        if (auto get = reinterpret_cast<TVen111TestHooks>(::dlsym(m_handle, "Ven111_TestHooks")))
            hooks = get();
        if (!DBSync || !Ex_F || !LibExit)
            throw std::runtime_error("an entry point is missing");
    }
    ~LoadedLibrary() { unload(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // dlclose's result (0 when unloaded).
    int unload()
    {
        int rc = 0;
        if (m_handle)
            rc = ::dlclose(m_handle);
        m_handle = nullptr;
        return rc;
    }

    TDBSync DBSync = nullptr;
    TEx_F_RComissoesFaturamentoLiquidacao Ex_F = nullptr;
    TLibExit LibExit = nullptr;
    const Ven111TestHooks* hooks = nullptr;

private:
    void* m_handle = nullptr;
};

} // namespace orvex::test
