#pragma once
// A look inside a loaded copy of the library, for its tests only: the
// test build of the library (libven111_testhooks.so) exports
// Ven111_TestHooks() beside the three entry points; the library that hosts
// load (libven111.so) carries none of this.

class QObject;

extern "C" {
struct Ven111TestHooks {
    // Sets the local clock to a fixed day count; a NaN restores the real one.
    void (*SetLocalClock)(double dayCount);
    // The shared connection's parameter list, lines joined by "\n" (UTF-8);
    // valid until the next call.
    const char* (*ConnectionParams)();
    // The language dispatcher's active language.
    int (*ActiveLanguage)();
    // Makes window's title follow the language dispatcher with these texts
    // (UTF-8): a window registered with the library's translation.
    void (*FollowLanguage)(QObject* window, const char* portuguese, const char* spanish, const char* english);
    // F_RComissoesFaturamentoLiquidacao (nullptr when none).
    QObject* (*ReportWindow)();
    // The native handle (sqlite3* or PGconn*) of the connection Database1
    // runs on (nullptr when none).
    void* (*Handle)();
    // Runs an event handler of the library's windows that raises an error
    // with message (UTF-8), or the silent abort when message is nullptr.
    void (*RunFailingHandler)(const char* message);
    // Sets the library's decimal and thousands separators, then gives the
    // display text (UTF-8; valid until the next call) of the first field of
    // sql's first row on the shared connection, under display format mask.
    const char* (*FieldDisplayText)(const char* sql, const char* mask, char decimalSeparator, char thousandSeparator);
    // Runs an event handler of the library's windows that executes sql (UTF-8)
    // on the shared connection: its error goes where a handler's goes.
    void (*ExecInHandler)(const char* sql);
};
typedef const Ven111TestHooks* (*TVen111TestHooks)();
}
