#pragma once
// The report library's entry points as a host sees them (libven111.so).
//
// Calling order: load the library; write the session parameters as rows of
// orvex.orvex_session ("*BDE*" + name, value, order) in the session of the
// connection; DBSync with a description of that connection (OrvexDbHandle);
// Ex_F_RComissoesFaturamentoLiquidacao
// as often as wanted; LibExit once; unload. Call them from the thread that
// runs the QApplication's event loop. A failure inside an entry point
// reaches the caller as a C++ exception derived from std::exception.

#include <cstdint>

// The host's calling convention: C names; on 32-bit x86 the first three
// arguments travel in EAX, EDX and ECX and nothing goes on the stack.
#if defined(__i386__)
#define ORVEX_HOSTCALL __attribute__((regparm(3)))
#else
#define ORVEX_HOSTCALL
#endif

// Declares one exported entry point of the library.
#define ORVEX_LIBRARY_EXPORT(result) extern "C" __attribute__((visibility("default"))) result ORVEX_HOSTCALL

extern "C" {

// The database engines a handle can come from.
enum OrvexDbDriverKind : std::uint32_t {
    ORVEX_DB_SQLITE = 1, // native: sqlite3*
    ORVEX_DB_POSTGRESQL = 2, // native: PGconn*
};

// The version of OrvexDbHandle that this header describes.
#define ORVEX_DB_HANDLE_VERSION 1u

// The host's open database connection as DBSync receives it: plain C data,
// so that a host built with another copy or version of the database engine
// can lend its connection. The library wraps the native handle for as long
// as it uses it and never closes it; the host keeps it open until LibExit
// (or the next DBSync with another handle). Fill size with
// sizeof(OrvexDbHandle) and version with ORVEX_DB_HANDLE_VERSION: DBSync
// refuses a handle whose size, version or driver it does not know.
//
// The connection comes prepared by the host: on SQLite with the server
// functions of the Oracle dialect, the host's functions and the session's
// tables; on PostgreSQL with the host's schemas and functions, the
// session started (its user and private rows) and UTF8 as the client
// encoding (DBSync refuses another encoding and a failed connection).
struct OrvexDbHandle {
    std::uint32_t size; // sizeof(OrvexDbHandle)
    std::uint32_t version; // ORVEX_DB_HANDLE_VERSION
    std::uint32_t driver; // an OrvexDbDriverKind
    void* native; // the driver's open connection
    // What the host tells the library's statement translator about its
    // database (UTF-8, may be null): one entry per line, "schema NAME",
    // "pseudocolumn WORD FUNCTION" or "parameterless SCHEMA.PACKAGE.FUNCTION".
    const char* dialect;
};

// Handle: the host's open connection. Reserved1 and Reserved2 are not read.
typedef void(ORVEX_HOSTCALL* TDBSync)(std::int32_t Reserved1, const OrvexDbHandle* Handle, std::int32_t Reserved2);
// Modal: nonzero for a modal window, zero for a modeless one. Reserved is
// not read.
typedef void(ORVEX_HOSTCALL* TEx_F_RComissoesFaturamentoLiquidacao)(std::int32_t Reserved, unsigned char Modal);
typedef void(ORVEX_HOSTCALL* TLibExit)();
}
