// The library's three exported entry points and its load-time set-up.
// Nothing else leaves the shared object (see exports.map).

#include "library/Library.h"
#include "library/Ven111.h"

namespace {

// Runs the set-up when the host loads the library and frees what is left
// when it unloads it.
struct Lifetime {
    Lifetime() { orvex::library::CarregarBiblioteca(); }
    ~Lifetime() { orvex::library::DescarregarBiblioteca(); }
} lifetime;

} // namespace

ORVEX_LIBRARY_EXPORT(void) DBSync(std::int32_t /*Reserved1*/, const OrvexDbHandle* Handle, std::int32_t /*Reserved2*/)
{
    orvex::library::DBSync(Handle);
}

ORVEX_LIBRARY_EXPORT(void) Ex_F_RComissoesFaturamentoLiquidacao(std::int32_t /*Reserved*/, unsigned char Modal)
{
    orvex::library::Ex_F_RComissoesFaturamentoLiquidacao(Modal != 0);
}

ORVEX_LIBRARY_EXPORT(void) LibExit() { orvex::library::LibExit(); }
