/*
 * Loads a shared library and resolves its entry points by name into typed pointers, so that an
 * object which finished construction has all of them until unload clears them.
 */
#include "host/app/ReportLibrary.h"

#include <QFile>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace orvex::host {

ReportLibrary::ReportLibrary(const QString& path)
{
    // RTLD_NOW resolves undefined functions at once, so a missing dependency fails here and not in
    // the middle of a report.
    m_handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw std::runtime_error(std::string("cannot load the report library: ") + ::dlerror());
    DBSync = reinterpret_cast<TDBSync>(symbol("DBSync"));
    Ex_F_RComissoesFaturamentoLiquidacao =
        reinterpret_cast<TEx_F_RComissoesFaturamentoLiquidacao>(symbol("Ex_F_RComissoesFaturamentoLiquidacao"));
    LibExit = reinterpret_cast<TLibExit>(symbol("LibExit"));
    const char* missing = !DBSync               ? "DBSync"
        : !Ex_F_RComissoesFaturamentoLiquidacao ? "Ex_F_RComissoesFaturamentoLiquidacao"
        : !LibExit                              ? "LibExit"
                                                : nullptr;
    if (missing) {
        // The destructor does not run for an object whose constructor throws, so the library is
        // released here.
        unload();
        throw std::runtime_error(std::string("the report library has no entry point ") + missing);
    }
}

ReportLibrary::~ReportLibrary() { unload(); }

void* ReportLibrary::symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

int ReportLibrary::unload()
{
    DBSync = nullptr;
    Ex_F_RComissoesFaturamentoLiquidacao = nullptr;
    LibExit = nullptr;
    int rc = 0;
    if (m_handle)
        rc = ::dlclose(m_handle);
    // Makes a repeated call harmless: the destructor after an explicit unload finds no handle, and
    // the result is 0.
    m_handle = nullptr;
    return rc;
}

} // namespace orvex::host
