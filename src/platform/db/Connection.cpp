/*
 * Keeps one driver, the dialect of its database and the translations made under that dialect. A
 * statement text goes through translate, which looks in the cache first, and execute then prepares
 * and runs the resulting pieces on the driver. Registering a dialect word empties the cache, since
 * the stored translations were made under the earlier words. Closing drops the driver, which is
 * how later calls learn that the connection is gone. The drivers opened beside this one are listed
 * under a lock, because a stop may come from another thread.
 */
#include "platform/db/Connection.h"

#include "platform/db/Driver.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace orvex::db {

struct Connection::Beside {
    std::mutex lock; // drivers against interrupts from other threads
    std::vector<std::weak_ptr<Driver>> drivers;
};

namespace {

const DatabaseError notConnected() { return DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE")); }

} // namespace

std::unique_ptr<Connection> Connection::adopt(const Engine& engine, void* native, std::shared_ptr<Faults> faults)
{
    if (!native)
        throw notConnected();
    QString path;
    std::shared_ptr<Driver> driver = engine.adopt(native, path);
    driver->setFaults(std::move(faults));
    return wrap(std::move(driver), std::move(path));
}

std::unique_ptr<Connection> Connection::wrap(std::shared_ptr<Driver> driver, QString path)
{
    return std::unique_ptr<Connection>(new Connection(std::move(driver), std::move(path)));
}

// Needs a driver that is not null. m_driver is declared before m_engine and so is set first; the
// engine is read from the member because the parameter has been moved from by then. The value in
// m_alive means nothing, only its lifetime counts.
Connection::Connection(std::shared_ptr<Driver> driver, QString path)
    : m_driver(std::move(driver))
    , m_engine(&m_driver->engine())
    , m_path(std::move(path))
    , m_alive(std::make_shared<int>(0))
    , m_beside(std::make_shared<Beside>())
{
}

Connection::~Connection() { close(); }

std::unique_ptr<Connection> Connection::openBeside() const
{
    std::unique_ptr<Connection> beside = m_engine->openBeside && isOpen() ? m_engine->openBeside(*this) : nullptr;
    if (beside) {
        const std::lock_guard guard(m_beside->lock);
        // Dropping the expired entries at each opening keeps the list from growing as connections
        // beside this one come and go.
        std::erase_if(m_beside->drivers, [](const std::weak_ptr<Driver>& d) { return d.expired(); });
        m_beside->drivers.push_back(beside->m_driver);
    }
    return beside;
}

void* Connection::nativeHandle() const { return m_driver ? m_driver->nativeHandle() : nullptr; }

Driver& Connection::driver() const
{
    if (!m_driver)
        throw notConnected();
    return *m_driver;
}

std::function<void()> Connection::interrupter() const
{
    // The captures are weak, so a kept interrupter does not prolong the driver's life; each lock()
    // holds the driver just for the length of the call.
    return [driver = std::weak_ptr<Driver>(m_driver), besides = std::weak_ptr<Beside>(m_beside)] {
        if (const std::shared_ptr<Driver> d = driver.lock())
            d->interrupt();
        if (const std::shared_ptr<Beside> b = besides.lock()) {
            const std::lock_guard guard(b->lock);
            for (const std::weak_ptr<Driver>& w : b->drivers)
                if (const std::shared_ptr<Driver> d = w.lock())
                    d->interrupt();
        }
    };
}

void Connection::close()
{
    if (!m_driver)
        return;
    // Statements still open elsewhere keep the driver until they are freed;
    // this object is done with it now.
    m_driver->close();
    m_driver.reset();
    // This is the one strong reference, so the pointers given out by liveness() expire here.
    // m_beside stays until the object is destroyed, so an interrupter taken earlier still reaches
    // the drivers listed in it.
    m_alive.reset();
    m_translations.clear();
}

// Holds a share of the driver, so trust is withdrawn from the same driver even when the connection
// closes in the meantime. On a closed connection both ends do nothing.
Connection::TrustedSetUp::TrustedSetUp(Connection& connection)
    : m_driver(connection.m_driver)
{
    if (m_driver)
        m_driver->trust(true);
}

Connection::TrustedSetUp::~TrustedSetUp()
{
    if (m_driver)
        m_driver->trust(false);
}

void Connection::registerSchema(const QString& schema)
{
    m_dialect.schemas.insert(schema.trimmed().toLower());
    m_translations.clear();
}

void Connection::registerPseudoColumn(const QString& word, const QString& sqliteFunction)
{
    // Only the word is lower-cased; the function keeps its spelling, and a word registered again
    // takes the new function.
    m_dialect.pseudoColumns.insert(word.trimmed().toLower(), sqliteFunction.trimmed());
    m_translations.clear();
}

void Connection::registerParameterless(const QString& dottedName)
{
    m_dialect.parameterless.insert(dottedName.trimmed().toLower());
    m_translations.clear();
}

void Connection::registerSessionObject(const QString& dottedName)
{
    m_dialect.sessionObjects.insert(dottedName.trimmed().toLower());
    m_translations.clear();
}

QString Connection::dialectText() const
{
    QStringList lines;
    for (const QString& schema : m_dialect.schemas)
        lines << QStringLiteral("schema ") + schema;
    for (auto it = m_dialect.pseudoColumns.cbegin(); it != m_dialect.pseudoColumns.cend(); ++it)
        lines << QStringLiteral("pseudocolumn %1 %2").arg(it.key(), it.value());
    for (const QString& name : m_dialect.parameterless)
        lines << QStringLiteral("parameterless ") + name;
    for (const QString& name : m_dialect.sessionObjects)
        lines << QStringLiteral("sessionobject ") + name;
    lines.sort(); // one text for one dialect
    return lines.join(QLatin1Char('\n'));
}

void Connection::registerDialect(const QString& text)
{
    // Read whole before anything is registered: a bad line changes nothing.
    Dialect next = m_dialect;
    // Entries add to those registered before. Each kind needs its exact word count, so "schema a
    // b" raises; a line of blanks gives no words and is skipped.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString kind = words.value(0).toLower();
        if (kind == QLatin1String("schema") && words.size() == 2)
            next.schemas.insert(words[1].toLower());
        else if (kind == QLatin1String("pseudocolumn") && words.size() == 3)
            next.pseudoColumns.insert(words[1].toLower(), words[2]);
        else if (kind == QLatin1String("parameterless") && words.size() == 2)
            next.parameterless.insert(words[1].toLower());
        else if (kind == QLatin1String("sessionobject") && words.size() == 2)
            next.sessionObjects.insert(words[1].toLower());
        else if (!words.isEmpty())
            throw DatabaseError(QStringLiteral("Unknown dialect entry \"%1\"").arg(line.trimmed()));
    }
    m_dialect = std::move(next);
    m_translations.clear();
}

std::shared_ptr<const Translation> Connection::translate(const QString& oracleText)
{
    const auto it = m_translations.constFind(oracleText);
    // Even a hit is copied, so the caller's translation survives a later clearing of the cache.
    if (it != m_translations.constEnd())
        return std::make_shared<const Translation>(*it);
    Translation tr = TranslateOracle(oracleText, m_dialect, *m_engine);
    // A text with a secret in it (SET ROLE ... IDENTIFIED BY) is not kept.
    if (tr.carriesBoundTexts())
        return std::make_shared<const Translation>(std::move(tr));
    // Searches and sorts make new texts all the time: keep the cache small.
    if (m_translations.size() >= 256)
        m_translations.clear();
    m_translations.insert(oracleText, tr);
    return std::make_shared<const Translation>(std::move(tr));
}

void Connection::execute(const QString& oracleText)
{
    Driver& d = driver();
    const auto tr = translate(oracleText);
    if (!tr->parameters.isEmpty())
        throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound: %1").arg(tr->parameters.first()));
    // Active only for an anonymous block. An exception from a statement below skips release(), and
    // the guard's destructor then undoes the pieces already run.
    BlockGuard block(d, tr->block);
    for (const TranslatedStatement& st : tr->statements) {
        const auto stmt = d.prepare(st);
        int slot = 0;
        for (const QString& t : st.boundTexts)
            stmt->bindText(++slot, t);
        stmt->execute();
        // Reading to the end lets the statement finish. Its object is freed at the end of each
        // turn, so none is still open when release() ends the block.
        while (stmt->next()) {
        }
    }
    block.release();
}

void Connection::executeScript(const QString& script) { driver().executeScript(script); }

} // namespace orvex::db
