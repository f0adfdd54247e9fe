#pragma once
// The report library's entry points as a host sees them (libven111.so).
//
// Calling order: load the library; write the session parameters as rows of
// orvex.orvex_session ("*BDE*" + name, value, order) in the session of the
// connection; DBSync with that connection; Ex_F_RComissoesFaturamentoLiquidacao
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
// Handle: the host's open orvex::db::Connection*. Reserved1 and Reserved2
// are not read.
typedef void(ORVEX_HOSTCALL* TDBSync)(std::int32_t Reserved1, void* Handle, std::int32_t Reserved2);
// Modal: nonzero for a modal window, zero for a modeless one. Reserved is
// not read.
typedef void(ORVEX_HOSTCALL* TEx_F_RComissoesFaturamentoLiquidacao)(std::int32_t Reserved,
    unsigned char Modal);
typedef void(ORVEX_HOSTCALL* TLibExit)();
}
