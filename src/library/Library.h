#pragma once
// What happens between the host and the library's windows: the set-up when
// the library is loaded, the adoption of the host's connection with its
// session parameters and language, the report window, and the teardown.

#include "library/Ven111.h"

#include <QString>

namespace orvex::library {

// Load-time set-up: the library-wide instances (hidden), the data module
// with its translation file, the short date format. The connection stays
// closed. Never raises: a failure is kept and raised by the entry points.
void CarregarBiblioteca() noexcept;
// At unload: frees whatever LibExit did not (modeless windows included).
void DescarregarBiblioteca() noexcept;

// Adopts the host's open connection that H describes (wrapped in a
// connection of the library's own, never closed by it), takes over the
// session parameters from the hand-over rows (consuming them) and sets the
// language. Raises std::invalid_argument for a handle whose size, version
// or driver this library does not know, that holds no connection, or whose
// hand-over rows hold a line break (the parameter list then stays as it was).
void DBSync(const OrvexDbHandle* H);
// Reads and deletes the hand-over rows; one "NAME=VALUE" line per row in
// N_VALUE order, lines separated by CR LF; empty when there are none.
// Raises std::invalid_argument naming the first parameter whose name or
// value holds CR or LF (the rows are consumed all the same).
QString LerParametrosSessao();
// Creates a report window and shows it (see Exibir).
void Ex_F_RComissoesFaturamentoLiquidacao(bool Modal);
// Frees the library-wide instances; no entry point may follow until the
// library is loaded again.
void LibExit();

} // namespace orvex::library
