// The engine's PostgreSQL driver on the test cluster: typed parameters and
// field types, nulls, rows read as they come (also while another statement
// runs on the connection), failures in the server's ORA-style words, and
// the Oracle runtime checked when a connection is taken over.

#include "platform/db/postgresql/PgDriver.h"
#include "PgCluster.h"
#include "platform/db/Connection.h"
#include "platform/db/DateTime.h"
#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <functional>

using orvex::db::Cell;
using orvex::db::CellKind;
using orvex::db::DatabaseError;
using orvex::db::FieldType;
using orvex::db::pg::PgDriver;
using orvex::db::pg::PgStatement;
using orvex::test::PgConnection;
using orvex::test::PgTestDatabase;

namespace {

// Runs the PostgreSQL driver against a real server, with a new database for each test. A
// PgStatement is built on the shared link and then goes through bind, execute and next, after
// which cells are read from the current row; binding and executing again reuses it. The helpers
// turn cells into text so that results of different types can be compared as string lists. The
// last two tests work on the connection itself, once by having the server end it and once by
// handing it to Adopt.
class PgDriverTest : public ::testing::Test {
protected:
    // The order of these members matters: they are destroyed in reverse, so the driver goes first,
    // then the connection it borrows from conn, and the database is dropped last.
    PgTestDatabase pgDb;
    PgConnection conn = pgDb.connect();
    std::shared_ptr<PgDriver> link = std::make_shared<PgDriver>(conn.get());

    // The first column of every row, as text ("<null>" for null, bytes in
    // hex).
    QStringList column0(PgStatement& s)
    {
        QStringList out;
        // Reads on from where the statement stands, so a row already fetched with next() is not in
        // the list, and the statement is at its end afterwards.
        while (s.next())
            out << show(s, 0);
        return out;
    }
    static QString show(const PgStatement& s, int i)
    {
        const Cell c = s.cell(i);
        switch (c.kind) {
        case CellKind::Null:
            return QStringLiteral("<null>");
        case CellKind::Integer:
            return QString::number(c.integer);
        case CellKind::Float:
            // QString::number keeps six significant digits by default, enough for values such as
            // 2.5 and 0.3 but not for comparing long fractions.
            return QString::number(c.real);
        case CellKind::Blob:
            return QStringLiteral("\\x") + QString::fromLatin1(s.blob(i).toHex());
        default:
            // The length is passed along, so the text is not read up to a terminating zero.
            return QString::fromUtf8(c.text, c.bytes);
        }
    }
};

TEST_F(PgDriverTest, TypedParametersComeBackWithTheirFieldTypes)
{
    const double day = orvex::db::DateTimeFromQDateTime(QDateTime(QDate(2024, 5, 10), QTime(14, 30, 5)));
    // The integer cases sit on both sides of the 32-bit limit of 2147483647: 41 + 1 comes back as
    // Integer, 9000000000 + 1 as LargeInt. The null is cast to text to give its column a type.
    const struct {
        const char* sql;
        std::function<void(PgStatement&)> bind;
        FieldType type;
        const char* text;
    } cases[] = {
        {"SELECT $1::integer + 1", [](PgStatement& s) { s.bindInt64(1, 41); }, FieldType::Integer, "42"},
        {"SELECT $1 + 1", [](PgStatement& s) { s.bindInt64(1, 9000000000); }, FieldType::LargeInt, "9000000001"},
        {"SELECT $1 * 2", [](PgStatement& s) { s.bindDouble(1, 1.25); }, FieldType::Float, "2.5"},
        {"SELECT 0.1::numeric + $1", [](PgStatement& s) { s.bindText(1, QStringLiteral("0.2")); }, FieldType::Float,
         "0.3"},
        {"SELECT $1", [](PgStatement& s) { s.bindText(1, QStringLiteral("Conceição")); }, FieldType::String,
         "Conceição"},
        // A text where a number belongs is read as the number.
        {"SELECT 10 + $1", [](PgStatement& s) { s.bindText(1, QStringLiteral("5")); }, FieldType::Integer, "15"},
        {"SELECT $1", [day](PgStatement& s) { s.bindDateTime(1, day); }, FieldType::DateTime, "2024-05-10 14:30:05"},
        {"SELECT $1::text", [](PgStatement& s) { s.bindNull(1); }, FieldType::String, "<null>"},
        {"SELECT 1 = $1", [](PgStatement& s) { s.bindInt64(1, 1); }, FieldType::Boolean, "1"},
        {"SELECT '\\x00ff41'::bytea", [](PgStatement&) {}, FieldType::Blob, "\\x00ff41"},
    };
    for (const auto& c : cases) {
        PgStatement s(link, QString::fromUtf8(c.sql));
        // Called without a check, which is why the bytea case supplies a lambda that does nothing:
        // calling an empty std::function would throw.
        c.bind(s);
        s.execute();
        ASSERT_EQ(s.columnCount(), 1) << c.sql;
        // The type is asked for before the first next(), so it has to be known from execute alone,
        // even where the value is null.
        EXPECT_EQ(s.columnType(0), c.type) << c.sql;
        EXPECT_EQ(column0(s), QStringList{QString::fromUtf8(c.text)}) << c.sql;
    }

    PgStatement typed(link, QStringLiteral("SELECT $1 AS quando, 7.5::float8 AS valor, '\\x00ff41'::bytea AS logo"));
    typed.bindDateTime(1, day);
    typed.execute();
    ASSERT_TRUE(typed.next());
    EXPECT_EQ(typed.columnName(0), QStringLiteral("QUANDO")) << "a name in small letters reads in capitals";
    const Cell when = typed.cell(0);
    ASSERT_EQ(when.kind, CellKind::Text);
    // The cell's text has to convert back to the very number that was bound. A text that cannot be
    // read becomes 0 and fails the comparison.
    EXPECT_DOUBLE_EQ(orvex::db::DateTimeFromStorageText(when.text, when.bytes).value_or(0), day);
    EXPECT_EQ(typed.cell(1).kind, CellKind::Float);
    EXPECT_DOUBLE_EQ(typed.cell(1).real, 7.5);
    // The length 3 is needed because the first byte is zero, where a plain C string would end.
    EXPECT_EQ(typed.blob(2), QByteArray("\x00\xff\x41", 3));
    EXPECT_FALSE(typed.next());
}

// Runs one statement four times with values of different types; pg_typeof makes the server report
// which type the parameter had in that run.
TEST_F(PgDriverTest, ARunAgainTakesNewValuesAndNewTypes)
{
    PgStatement s(link, QStringLiteral("SELECT $1 || '|' || pg_typeof($1)::text"));
    s.bindInt64(1, 5);
    s.execute();
    EXPECT_EQ(column0(s), QStringList{QStringLiteral("5|integer")});
    // 2147483648 is one more than a 32-bit integer holds, so the same parameter has to change from
    // integer to bigint.
    s.bindInt64(1, 2147483648);
    s.execute();
    EXPECT_EQ(column0(s), QStringList{QStringLiteral("2147483648|bigint")});
    s.bindText(1, QStringLiteral("cinco"));
    s.execute();
    EXPECT_EQ(column0(s), QStringList{QStringLiteral("cinco|text")});
    s.bindNull(1);
    s.execute();
    // Joining text with null gives null, so the whole result is null and not just the part before
    // the bar.
    EXPECT_EQ(column0(s), QStringList{QStringLiteral("<null>")});
}

// Shows that a statement can be left early and that two can be open in turn on one connection,
// which libpq by itself does not allow while a result is still being read.
TEST_F(PgDriverTest, RowsAreReadAsTheyComeAlsoWithAnotherStatementBetween)
{
    link->executeScript(QStringLiteral("CREATE TABLE t (n integer)"));
    // Far more rows than could be held at once: reading the first few and
    // closing waits neither for the rest nor for all of them at open.
    PgStatement huge(link, QStringLiteral("SELECT generate_series(1, 2000000000)"));
    huge.execute();
    for (int expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(huge.next());
        EXPECT_EQ(huge.cell(0).integer, expected);
    }
    huge.close();
    // After close, next() reports the end instead of throwing.
    EXPECT_FALSE(huge.next());

    PgStatement outer(link, QStringLiteral("SELECT g FROM generate_series(1, 5) g"));
    outer.execute();
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(show(outer, 0), QStringLiteral("1"));
    // Other statements run while outer's rows are being read...
    PgStatement insert(link, QStringLiteral("INSERT INTO t SELECT g FROM generate_series(1, $1) g"));
    insert.bindInt64(1, 4);
    insert.execute();
    // The four rows come from the bound value, the upper end of generate_series.
    EXPECT_EQ(insert.rowsAffected(), 4);
    PgStatement count(link, QStringLiteral("SELECT count(*) FROM t"));
    count.execute();
    EXPECT_EQ(column0(count), QStringList{QStringLiteral("4")});
    // ... and outer goes on where it was.
    EXPECT_EQ(show(outer, 0), QStringLiteral("1"));
    // The list starts at 2 because row 1 was fetched above; no row may be lost or repeated by the
    // statements in between.
    EXPECT_EQ(column0(outer),
              (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));

    // With outer read to its end, the connection has to be free for the next statement.
    PgStatement after(link, QStringLiteral("SELECT 'ok'"));
    after.execute();
    EXPECT_EQ(column0(after), QStringList{QStringLiteral("ok")});
}

// Provokes one failure after another on the same connection and checks the reported words, then
// counts the rows to show that the connection still works.
TEST_F(PgDriverTest, FailuresReadAsTheServersErrorsAndTheConnectionGoesOn)
{
    // One parent and one child row, with a constraint for each kind of violation. The inserts
    // below that test null, parent key and check use the unused id 2, so that the primary key is
    // not what fails: parent 9 does not exist, and quantity 0 breaks qtd > 0.
    link->executeScript(
        QStringLiteral("CREATE TABLE pai (id integer PRIMARY KEY);"
                       "CREATE TABLE filho (id integer PRIMARY KEY, nome text NOT NULL, pai integer REFERENCES pai(id),"
                       " qtd integer CHECK (qtd > 0));"
                       "INSERT INTO pai VALUES (1); INSERT INTO filho VALUES (1, 'a', 1, 1);"));
    const struct {
        const char* sql;
        std::function<void(PgStatement&)> bind;
        const char* message;
    } cases[] = {
        {"SELECT * FROM nao_existe", {}, "ORA-00942: table or view does not exist"},
        {"SELECT coluna_x FROM pai", {}, "ORA-00904: \"COLUNA_X\": invalid identifier"},
        {"SELECT nao_existe_fn(1)", {}, "ORA-00904: \"NAO_EXISTE_FN\": invalid identifier"},
        {"SELEC 1", {}, "ORA-00900: invalid SQL statement"},
        {"SELECT 1 / 0", {}, "ORA-01476: divisor is equal to zero"},
        {"SELECT 1 FROM pai WHERE id = $1", [](PgStatement& s) { s.bindText(1, QStringLiteral("abc")); },
         "ORA-01722: invalid number"},
        {"SELECT $1::integer + $2::integer", [](PgStatement& s) { s.bindInt64(1, 1); },
         "ORA-01008: not all variables bound"},
        {"INSERT INTO filho VALUES (1, 'b', 1, 1)", {}, "ORA-00001: unique constraint violated"},
        {"INSERT INTO filho VALUES (2, NULL, 1, 1)", {}, "ORA-01400: cannot insert NULL"},
        {"INSERT INTO filho VALUES (2, 'b', 9, 1)",
         {},
         "ORA-02291: integrity constraint violated - parent key not found"},
        {"DELETE FROM pai", {}, "ORA-02292: integrity constraint violated - child record found"},
        {"INSERT INTO filho VALUES (2, 'b', 1, 0)", {}, "ORA-02290: check constraint violated"},
        {"DO $$ BEGIN RAISE EXCEPTION 'ORA-20001: mensagem da função'; END $$", {}, "ORA-20001: mensagem da função"},
        // A failure met while the rows are being read.
        {"SELECT 10 / (3 - g) FROM generate_series(1, 5) g", {}, "ORA-01476: divisor is equal to zero"},
    };
    for (const auto& c : cases) {
        try {
            PgStatement s(link, QString::fromUtf8(c.sql));
            // Cases without parameters have an empty function, which must not be called.
            if (c.bind)
                c.bind(s);
            s.execute();
            // Reading to the end is needed for the last case: 10 / (3 - g) gives 5 and 10 for the
            // first two rows and divides by zero at g = 3, which may show only after execute has
            // returned.
            while (s.next()) {
            }
            ADD_FAILURE() << c.sql << " ran";
        } catch (const DatabaseError& e) {
            // Only the beginning is compared, so the message may go on with further details.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message)))
                << c.sql << ": " << e.message().toStdString();
        }
    }
    // NaN is refused when it is bound; the statement is never executed.
    EXPECT_THROW(PgStatement(link, QStringLiteral("SELECT 1")).bindDouble(1, std::nan("")), DatabaseError);
    PgStatement after(link, QStringLiteral("SELECT count(*) FROM filho"));
    after.execute();
    EXPECT_EQ(column0(after), QStringList{QStringLiteral("1")}) << "nothing was written by the failures";
}

TEST_F(PgDriverTest, ALostConnectionIsReportedAsSuch)
{
    PgStatement pid(link, QStringLiteral("SELECT pg_backend_pid()"));
    pid.execute();
    ASSERT_TRUE(pid.next());
    // The number has to be read before the connection is lost, as it names the server process to
    // end.
    const std::string backend = std::to_string(pid.cell(0).integer);
    pid.close();
    // A second connection gives the order, so that the first one learns of its end only when it is
    // next used.
    PgConnection admin = pgDb.connect();
    orvex::test::pgExec(admin.get(), "SELECT pg_terminate_backend(" + backend + ")");
    try {
        PgStatement s(link, QStringLiteral("SELECT 1"));
        s.execute();
        ADD_FAILURE() << "ran on a terminated connection";
    } catch (const DatabaseError& e) {
        // Either code counts as a lost connection.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-03113"))
                    || e.message().startsWith(QStringLiteral("ORA-03114")))
            << e.message().toStdString();
    }
}

// Hands the same connection to Adopt three times. The cases build on each other and must keep
// their order: first the bare database, then the runtime installed, then only its version function
// replaced, for which the schema orvex must already exist.
TEST_F(PgDriverTest, AConnectionIsTakenOverOnlyOnADatabaseWithTheEnginesOracleRuntime)
{
    namespace pg = orvex::db::pg;
    const auto pgExec = [this](const std::string& sql) { orvex::test::pgExec(conn.get(), sql); };
    const struct {
        const char* what;
        std::string setUp;
        const char* refusal; // nullptr: taken over
    } cases[] = {
        {"no runtime", "", "no Oracle runtime"},
        {"this version", orvex::test::pgDialectScript(), nullptr},
        {"another version",
         "CREATE OR REPLACE FUNCTION orvex.ora_runtime_version() RETURNS integer LANGUAGE sql AS $$ SELECT "
             + std::to_string(pg::OracleRuntimeVersion + 1) + " $$",
         "of version"},
    };
    for (const auto& c : cases) {
        // Runs before BEGIN, so the set-up is committed by itself and does not depend on the
        // transaction below.
        if (!c.setUp.empty())
            pgExec(c.setUp);
        pgExec("BEGIN"); // the host's transaction goes on after a refusal
        try {
            const auto taken = pg::Adopt(conn.get());
            EXPECT_EQ(c.refusal, nullptr) << c.what << " was taken over";
            EXPECT_EQ(&taken->engine(), &orvex::db::PostgresEngine);
            // The adopted object works on the caller's own PGconn, while asking it for an SQLite
            // handle gives null.
            EXPECT_EQ(pg::Handle(*taken), conn.get());
            EXPECT_EQ(orvex::db::sqlite::Handle(*taken), nullptr);
            taken->execute(QStringLiteral("select sysdate - 1 from dual")); // orvex.ora_sub
        } catch (const DatabaseError& e) {
            // Has to stop the test here: with no refusal expected the pointer is null, and the
            // next line would search for it as text.
            ASSERT_NE(c.refusal, nullptr) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.refusal))) << e.message().toStdString();
        }
        // The object from Adopt is gone by now, and the transaction must still be open and usable.
        // PQTRANS_INTRANS rules out both an ended transaction and one left in the failed state.
        EXPECT_EQ(PQtransactionStatus(conn.get()), PQTRANS_INTRANS) << c.what;
        pgExec("COMMIT");
    }
}

} // namespace
