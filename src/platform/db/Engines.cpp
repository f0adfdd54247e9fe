// The engines this library carries: one line per engine module.

#include "platform/db/Engine.h"

#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

namespace orvex::db {

namespace {

const Engine* const kEngines[] = {&SqliteEngine, &PostgresEngine};

} // namespace

const Engine* FindEngine(unsigned handleKind)
{
    for (const Engine* engine : kEngines)
        if (engine->handleKind == handleKind)
            return engine;
    return nullptr;
}

} // namespace orvex::db
