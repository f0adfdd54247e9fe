// orvex-sql: runs one Oracle-dialect statement through the engine on a host
// database and prints the rows tab-separated.
#include "host/app/HostConnection.h"
#include "host/app/ToolSupport.h"
#include "host/tools/Usage.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Translator.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace {

// Turns a command line into one engine session and a tab-separated listing. main first reads the
// arguments into local variables and stops at the first bad one, so a usage mistake never opens a
// database. It then opens the connection, lends it to a Database, sets the company if one was
// given, binds the parameters, and either explains the statement, executes it or lists its rows.
// Values come in through bind and go out through cell and print. Exceptions from the session part
// end in one handler that gives exit status 1.
const char* const kUsage =
    "usage: orvex-sql --db FILE|URI [--user NAME] [--company N] [--param NAME=VALUE ...] [--explain]\n"
    "                 [--connect-timeout S] [--statement-timeout S] 'STATEMENT'\n"
    "\n"
    "Runs one Oracle-dialect statement through the report library's database\n"
    "engine, in a session of the host database FILE or URI, and prints a\n"
    "header line and the rows, tab-separated (tabs, line breaks and\n"
    "backslashes inside values written as \\t, \\n and \\\\; null as an empty\n"
    "field).\n"
    "\n"
    "  --db FILE|URI      an existing host database (see orvex-demo-data): a\n"
    "                     file, or a libpq connection URI postgresql://...\n"
    "  --user NAME        the session user, the USER of the statements\n"
    "                     (default ORVEX)\n"
    "  --company N        the session's current company\n"
    "                     (ORVEX.PKG_ORVEX.GET_EMPRESA)\n"
    "  --param NAME=VALUE binds :NAME. A number binds as a number, dd/mm/yyyy\n"
    "                     or yyyy-mm-dd as a date, anything else as text;\n"
    "                     NAME=  binds null\n"
    "  --explain          prints the text the statement runs as (SQLite's or\n"
    "                     PostgreSQL's)\n"
    "                     instead of running it\n"
    "  --connect-timeout S    give up connecting to a server after S seconds\n"
    "                     (default 30; 0 waits as long as it takes)\n"
    "  --statement-timeout S  stop a statement that runs longer than S seconds\n"
    "                     (default 0: no limit)\n"
    "\n"
    "Example:\n"
    "  orvex-sql --db demo/orvex-demo.db --user MARCIA \\\n"
    "    \"select codigo_equipe_venda, descricao from orvex_ven.equipe_venda order by 1\"\n"
    "Errors: the engine's message on stderr, exit status 1.\n"
    "\n"
    "On a file the statement runs on a guarded connection: SELECT, INSERT,\n"
    "UPDATE, DELETE, anonymous blocks (BEGIN ... END;), SET ROLE, COMMIT and\n"
    "ROLLBACK. Schema changes (CREATE, ALTER, DROP) give ORA-01031; SQLite's\n"
    "own statements (PRAGMA, ATTACH, VACUUM) give ORA-00900. On PostgreSQL\n"
    "the server's rights of the URI's user decide what may run. The schema\n"
    "and demo rows come from orvex-demo-data.\n";

// main returns this result directly as its exit status, so parsing ends at the first mistake.
int usageError(const QString& message) { return orvex::host::usageError("orvex-sql", message, kUsage); }

QString escaped(QString text)
{
    // Backslashes must be doubled first. Done last, this would also double the ones the other
    // replacements add, and a tab would read back as a backslash followed by a t.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

// Picks the parameter's type from the look of the text: null, then number, then date, then text.
// The first match wins.
void bind(orvex::db::Param& param, const QString& value)
{
    if (value.isEmpty()) {
        param.Clear();
        return;
    }
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (isNumber) {
        param.setAsFloat(number);
        return;
    }
    // An impossible date fits neither format and falls through to text: 31/01/2024 binds as a date
    // at midnight, 31/02/2024 as a string.
    for (const char* format : {"dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(value, QLatin1String(format));
        if (date.isValid()) {
            param.setAsDate(orvex::db::DateTimeFromQDateTime(QDateTime(date, QTime(0, 0))));
            return;
        }
    }
    param.setAsString(value);
}

QString cell(const orvex::db::Field& field)
{
    // A null and an empty string both print as an empty field, so the output can't tell them
    // apart.
    if (field.IsNull())
        return {};
    if (field.DataType() == orvex::db::FieldType::Blob)
        return QStringLiteral("<%1 bytes>").arg(field.AsBytes().size());
    return escaped(field.AsString());
}

void print(const QString& line)
{
    // Written by byte count rather than as a C string, so a zero character inside a value doesn't
    // cut the line short.
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv)
{
    orvex::host::setToolName("orvex-sql");
    const QStringList args = orvex::host::takeArguments(argc, argv);
    QString path, user = QStringLiteral("ORVEX"), statement;
    // Optional, so that company 0 can be told from no --company at all.
    std::optional<double> company;
    std::vector<std::pair<QString, QString>> params;
    bool explain = false;
    orvex::host::HostTimeouts timeouts{30, 0};
    for (int i = 1; i < args.size(); ++i) {
        // The reference stays on the option itself even after value() moves i on, so the error
        // messages below still name the option.
        const QString& arg = args[i];
        // Takes the next argument and advances i, so the loop doesn't read the value again as an
        // option or statement. It must be called once per option. The next argument is taken even
        // if it starts with dashes.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == QLatin1String("--connect-timeout") || arg == QLatin1String("--statement-timeout")) {
            const auto v = value();
            // A missing value and one that secondsOption answers with a negative number end in the
            // same error; 0 is accepted.
            const int seconds = v ? orvex::host::secondsOption(*v) : -1;
            if (seconds < 0)
                return usageError(arg + QStringLiteral(" needs a number of seconds"));
            (arg == QLatin1String("--connect-timeout") ? timeouts.connect : timeouts.statement) = seconds;
        } else if (arg == QLatin1String("--db") || arg == QLatin1String("--user")) {
            const auto v = value();
            if (v && arg == QLatin1String("--user") && v->trimmed().isEmpty())
                return usageError(QString::fromLatin1(orvex::host::kUserNeedsAName));
            if (!v || v->isEmpty())
                return usageError(arg + QStringLiteral(" needs a value"));
            (arg == QLatin1String("--db") ? path : user) = *v;
        } else if (arg == QLatin1String("--company")) {
            const auto v = value();
            bool ok = false;
            // ok stays false when the value is missing, so that case and a non-number share one
            // error.
            const double n = v ? v->toDouble(&ok) : 0;
            if (!ok)
                return usageError(QStringLiteral("--company needs a company code"));
            company = n;
        } else if (arg == QLatin1String("--param")) {
            const auto v = value();
            const qsizetype eq = v ? v->indexOf(QLatin1Char('=')) : -1;
            // -1 means no value or no equals sign, 0 means an empty name; both are refused.
            if (eq <= 0)
                return usageError(QStringLiteral("--param needs NAME=VALUE"));
            // Splits at the first equals sign, so F=a=b gives F the value a=b. One leading colon
            // is dropped from the name: :F and F are the same parameter.
            params.emplace_back(v->left(eq).trimmed().remove(QRegularExpression(QStringLiteral("^:"))), v->mid(eq + 1));
        } else if (arg == QLatin1String("--explain")) {
            explain = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option ") + orvex::host::shownArgument(arg));
        } else if (statement.isEmpty()) {
            statement = arg;
        } else {
            return usageError(QStringLiteral("give the statement as one argument (quote it)"));
        }
    }
    if (path.isEmpty())
        return usageError(QStringLiteral("--db is required"));
    if (statement.trimmed().isEmpty())
        return usageError(QStringLiteral("no statement given"));

    try {
        // The lambda limits the first Waiting to the opening; it ends before the one for the
        // statement begins.
        auto opened = [&] {
            const orvex::host::Waiting waiting(
                QStringLiteral("the database %1 to open").arg(orvex::host::shownArgument(path)));
            return orvex::host::openHostDatabase(path, user, timeouts);
        }();
        const orvex::host::Waiting waiting(QStringLiteral("the statement to finish"), timeouts.statement,
                                           orvex::host::interrupter(opened));
        orvex::db::Database database(QStringLiteral("orvex-sql"));
        database.SetHandle(opened.connection.get());
        // Takes the borrowed handle back on return and on exceptions alike. Locals are destroyed
        // in reverse order, so the queries go first, then the handle is detached, and only then do
        // database and opened, which owns the connection, go away.
        struct Release {
            orvex::db::Database& db;
            ~Release() { db.SetHandle(nullptr); }
        } release{database};

        // Runs before the user's statement and on the same connection, so the statement sees this
        // company. It also runs with --explain.
        if (company) {
            orvex::db::Query set(database.DatabaseName());
            set.SQL().Add(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
            set.ParamByName(QStringLiteral("empresa")).setAsFloat(*company);
            set.ExecSQL();
        }

        orvex::db::Query query(database.DatabaseName());
        query.SQL().setText(statement);
        // Values are set in command-line order, so a repeated name ends with its last value.
        for (const auto& [name, value] : params)
            bind(query.ParamByName(name), value);
        if (explain) {
            print(query.translatedText());
            return 0;
        }
        // The translation tells whether rows come back, which decides between ExecSQL and Open.
        if (!opened.connection->translate(statement)->returnsRows) {
            query.ExecSQL();
            // The count goes to stderr, leaving stdout for rows.
            std::fprintf(stderr, "%d row(s) affected\n", query.RowsAffected());
            return 0;
        }
        query.Open();
        QStringList header;
        for (int c = 0; c < query.FieldCount(); ++c)
            header << escaped(query.Fields(c).FieldName());
        // Printed before the loop, so an empty result still gives its header line.
        print(header.join(QLatin1Char('\t')));
        // Rows are printed as they are fetched, so a failure midway leaves the earlier ones on
        // stdout, followed by the error and status 1.
        for (; !query.Eof(); query.Next()) {
            QStringList row;
            for (int c = 0; c < query.FieldCount(); ++c)
                row << cell(query.Fields(c));
            print(row.join(QLatin1Char('\t')));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
