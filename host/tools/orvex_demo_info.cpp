// orvex-demo-info: what a host database holds, read through the engine, and
// how to query it with orvex-sql.
#include "host/app/HostConnection.h"
#include "host/app/ToolSupport.h"
#include "host/db/PgHostSchema.h"
#include "host/tools/Usage.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

// Connects to a host database through the engine and prints a plain-text summary of what it holds,
// followed by sample command lines for the SQL console. main parses the options, opens the
// connection and lends it to a Database registered under this alias. The helpers each() and one()
// build their queries with the same alias and receive no connection of their own, so they work
// only while that Database holds the handle. Rows travel as lists of text fields from each() to
// small lambdas, which format them for out().
const QString kAlias = QStringLiteral("orvex-demo-info");

const char* const kUsage = "usage: orvex-demo-info [--db FILE|URI] [--console PATH] [--connect-timeout S]\n"
                           "                       [--statement-timeout S]\n"
                           "\n"
                           "Prints what a host database holds and how to query it.\n"
                           "\n"
                           "  --db FILE|URI   the host database (default demo/orvex-demo.db), or a\n"
                           "                  PostgreSQL one: a libpq connection URI postgresql://...\n"
                           "  --console PATH  the SQL console named in the examples (default orvex-sql)\n"
                           "  --connect-timeout S    give up connecting to a server after S seconds\n"
                           "                  (default 30; 0 waits as long as it takes)\n"
                           "  --statement-timeout S  give up when the database has not answered\n"
                           "                  within S seconds (default 0: no limit)\n";

// The returned value becomes the exit status of main, so callers write "return usageError(...)"
// and parsing stops there.
int usageError(const QString& message) { return orvex::host::usageError("orvex-demo-info", message, kUsage); }

void out(const QString& line)
{
    // The text is encoded as UTF-8 explicitly, so accented names come out the same whatever the
    // locale of the process.
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

// Runs a statement and hands each row's fields, as text, to the caller.
// textParam, when given, is bound to :p.
template <typename Row>
void each(const QString& sql, Row row, const QString& textParam = QString())
{
    orvex::db::Query q(kAlias);
    q.SQL().setText(sql);
    // The test is for null, not empty: an omitted argument leaves the statement without a
    // parameter, while an empty but non-null string is still bound.
    if (!textParam.isNull())
        q.ParamByName(QStringLiteral("p")).setAsString(textParam);
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList fields;
        for (int c = 0; c < q.FieldCount(); ++c)
            fields << q.Fields(c).AsString();
        // Fields arrive in select-list order, so f[0] in a callback is the first selected column.
        // Changing a select list means changing the indexes its lambda uses.
        row(fields);
    }
}

// Returns the first field of the last row, since each further row overwrites the value, and a null
// string when there is no row. The callers pass aggregates without GROUP BY, which give exactly
// one row even on an empty table.
QString one(const QString& sql)
{
    QString value;
    each(sql, [&](const QStringList& f) { value = f.value(0); });
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    orvex::host::setToolName("orvex-demo-info");
    const QStringList args = orvex::host::takeArguments(argc, argv);
    QString path = QStringLiteral("demo/orvex-demo.db");
    QString console = QStringLiteral("orvex-sql");
    // These match the defaults that kUsage states: 30 seconds to connect, no limit on statements.
    // Change both together.
    orvex::host::HostTimeouts timeouts{30, 0};
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool timeout = arg == QLatin1String("--connect-timeout") || arg == QLatin1String("--statement-timeout");
        // The name is checked before the value, so a mistyped last option is reported as unknown
        // rather than as lacking a value.
        if (arg != QLatin1String("--db") && arg != QLatin1String("--console") && !timeout)
            return usageError(QStringLiteral("unknown option ") + orvex::host::shownArgument(arg));
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return usageError(arg + QStringLiteral(" needs a value"));
        // Steps over the value so that the loop does not read it as an option. arg stays a valid
        // reference because args is const and is not changed.
        const QString& value = args[++i];
        // The conditional expression below yields the timeout field itself, not a copy, so the
        // assignment stores into timeouts. The else branch picks between path and console in the
        // same way.
        if (timeout) {
            const int seconds = orvex::host::secondsOption(value);
            if (seconds < 0)
                return usageError(arg + QStringLiteral(" needs a number of seconds"));
            (arg == QLatin1String("--connect-timeout") ? timeouts.connect : timeouts.statement) = seconds;
        } else {
            (arg == QLatin1String("--db") ? path : console) = value;
        }
    }
    try {
        // The lambda limits the first Waiting to the opening: it is destroyed on return, before
        // the one for the queries is created.
        auto opened = [&] {
            const orvex::host::Waiting waiting(
                QStringLiteral("the database %1 to open").arg(orvex::host::shownArgument(path)));
            return orvex::host::openHostDatabase(path, QStringLiteral("ORVEX"), timeouts);
        }();
        // This Waiting lasts until the try block ends and so spans all the queries below. It is
        // declared after opened and is therefore destroyed before the connection its interrupter
        // was made from.
        const orvex::host::Waiting waiting(QStringLiteral("the database to answer"), timeouts.statement,
                                           orvex::host::interrupter(opened));
        orvex::db::Database database(kAlias);
        database.SetHandle(opened.connection.get());
        // Locals are destroyed in reverse order, so release clears the handle while both the
        // Database and the connection still exist. This also holds when a query throws. opened
        // keeps ownership of the connection.
        struct Release {
            orvex::db::Database& db;
            ~Release() { db.SetHandle(nullptr); }
        } release{database};

        // Shown without a password; a URI quoted for the shell in the examples.
        const QString shown = orvex::host::pg::shownName(path);
        // A URI may contain characters such as & and ?, which a shell would interpret if the
        // printed command were pasted unquoted.
        const QString dbArg =
            orvex::host::pg::isConnectionUri(path) ? QLatin1Char('\'') + shown + QLatin1Char('\'') : shown;
        out(QStringLiteral("Host database %1").arg(shown));
        out(QString());
        out(QStringLiteral("Companies (ORVEX_FIS.EMPRESA):"));
        each(QStringLiteral("select '('||to_char(e.codigo_empresa,'09')||') '||e.razao_social, e.cidade||' - '||e.uf,"
                            " nvl(length(e.logotipo),0) from ORVEX_FIS.EMPRESA e order by e.codigo_empresa"),
             [](const QStringList& f) {
                 // The size is compared as text because each() delivers text. A null logo becomes
                 // 0 through nvl and prints "no logo"; a length of 1078 prints "BMP logo of 1078
                 // bytes".
                 out(QStringLiteral("  %1, %2, %3")
                         .arg(f[0], f[1],
                              f[2] == QLatin1String("0") ? QStringLiteral("no logo")
                                                         : QStringLiteral("BMP logo of %1 bytes").arg(f[2])));
             });
        out(QString());
        out(QStringLiteral("Sales teams (ORVEX_VEN.EQUIPE_VENDA: code, description, company, agents):"));
        // The subquery keeps teams without members in the list, with a count of 0. Sorting through
        // to_number puts 7 before 12, which a text sort would reverse, and requires the codes to
        // be numeric.
        each(QStringLiteral(
                 "select e.codigo_equipe_venda, e.descricao, e.codigo_empresa,"
                 " (select count(*) from ORVEX_VEN.EQUIPE_VENDA_MEMBRO m where m.id_equipe_venda = e.id_equipe_venda)"
                 " from ORVEX_VEN.EQUIPE_VENDA e order by to_number(e.codigo_equipe_venda)"),
             [](const QStringList& f) {
                 out(QStringLiteral("  %1  %2 (company %3, %4 agents)").arg(f[0], f[1], f[2], f[3]));
             });
        out(QString());
        out(QStringLiteral("Users (ORVEX_RH.FUNCIONARIO) and their teams (* = sees every order of the team):"));
        each(QStringLiteral("select f.username, f.nome from ORVEX_RH.FUNCIONARIO f order by f.matricula"),
             [](const QStringList& f) {
                 QStringList teams;
                 // Runs once per user while the outer query is still open on that user's row;
                 // each() creates a separate Query per call, so the two do not disturb each other.
                 // A user in teams 7 and 12 with the flag set to 1 only for 12 gets "7, 12*".
                 each(
                     QStringLiteral("select e.codigo_equipe_venda||decode(u.visualiza_pedido_equipe,1,'*','')"
                                    " from ORVEX_VEN.EQUIPE_VENDA_USUARIO u, ORVEX_VEN.EQUIPE_VENDA e"
                                    " where e.id_equipe_venda = u.id_equipe_venda and u.username = :p"
                                    " order by to_number(e.codigo_equipe_venda)"),
                     [&](const QStringList& t) { teams << t[0]; }, f[0]);
                 // Names shorter than 12 characters are padded, so MARCIA gets six spaces; longer
                 // ones are kept whole and push the rest of the line right.
                 out(QStringLiteral("  %1 %2: %3")
                         .arg(f[0].leftJustified(12), f[1],
                              teams.isEmpty() ? QStringLiteral("no team") : teams.join(QStringLiteral(", "))));
             });
        out(QString());
        out(QStringLiteral("Agents: %1; customers: %2; products: %3 (%4 sold by unit \"U\"); price tables: %5")
                .arg(one(QStringLiteral("select count(*) from ORVEX_FIN.REPRESENTANTE")),
                     one(QStringLiteral("select count(*) from ORVEX_FIN.CLIENTE")),
                     one(QStringLiteral("select count(*) from ORVEX_VEN.PRODUTO")),
                     one(QStringLiteral("select count(*) from ORVEX_VEN.PRODUTO where tipo_unidade_medida = 'U'")),
                     one(QStringLiteral("select count(*) from ORVEX_VEN.TABELA_PRECO"))));
        // min and max work on the dates and to_char comes after. On formatted text, 05/01/2024
        // would sort before 10/12/2023 and give the wrong first day.
        out(QStringLiteral("Orders: %1 with %2 items, invoiced from %3 to %4")
                .arg(one(QStringLiteral("select count(*) from ORVEX_VEN.PEDIDO")),
                     one(QStringLiteral("select count(*) from ORVEX_VEN.ITEM_PEDIDO")),
                     one(QStringLiteral("select to_char(min(data_faturamento),'dd/mm/yyyy') from ORVEX_VEN.PEDIDO")),
                     one(QStringLiteral("select to_char(max(data_faturamento),'dd/mm/yyyy') from ORVEX_VEN.PEDIDO"))));
        QStringList situations;
        each(QStringLiteral("select situacao, count(*) from ORVEX_MAT.NOTA_SAIDA group by situacao order by 1"),
             [&](const QStringList& f) {
                 // A row of E and 120 becomes "120 issued". The last label takes every code other
                 // than E and C, so a new code needs its own case here.
                 const QString name = f[0] == QLatin1String("E") ? QStringLiteral("issued")
                     : f[0] == QLatin1String("C")                ? QStringLiteral("cancelled (C)")
                                                                 : QStringLiteral("refused and returned (R)");
                 situations << QStringLiteral("%1 %2").arg(f[1], name);
             });
        out(QStringLiteral("Invoices: %1; %2 invoice items; %3 receivable titles")
                .arg(situations.join(QStringLiteral(", ")),
                     one(QStringLiteral("select count(*) from ORVEX_VEN.ITEM_SAIDA_PRODUTO")),
                     one(QStringLiteral("select count(*) from ORVEX_FIN.TITULO_RECEBER"))));
        QStringList kinds;
        // The inner join leaves out movements without a matching kind, whereas the total printed
        // below counts the table alone; the two agree only when every movement has its kind. The
        // largest group comes first.
        each(QStringLiteral(
                 "select ec.descricao, ec.operacao, count(*) from ORVEX_FIN.CONTA_CORRENTE_AGENTE c,"
                 " ORVEX_FIN.ESPECIE_COMISSAO ec where ec.sequencial_especie_comissao = c.sequencial_especie_comissao"
                 " group by ec.descricao, ec.operacao order by 3 desc"),
             [&](const QStringList& f) {
                 kinds << QStringLiteral("%1 %2 (%3)")
                              .arg(f[2], f[0],
                                   f[1] == QLatin1String("C") ? QStringLiteral("credit") : QStringLiteral("debit"));
             });
        out(QStringLiteral("Settlements (agent current account): %1 movements, %2 to %3")
                .arg(one(QStringLiteral("select count(*) from ORVEX_FIN.CONTA_CORRENTE_AGENTE")),
                     one(QStringLiteral("select to_char(min(data),'dd/mm/yyyy') from ORVEX_FIN.CONTA_CORRENTE_AGENTE")),
                     one(QStringLiteral(
                         "select to_char(max(data),'dd/mm/yyyy') from ORVEX_FIN.CONTA_CORRENTE_AGENTE"))));
        for (const QString& k : kinds)
            out(QStringLiteral("  ") + k);
        out(QString());
        out(QStringLiteral("Query it with the SQL console (Oracle dialect, through the report library's engine):"));
        // The examples are only printed, not run. The doubled backslash prints as one, which
        // continues the shell command on the next line.
        out(QStringLiteral("  %1 --db %2 --user MARCIA \\").arg(console, dbArg));
        // The word user in this SQL is the session's user, so the --user MARCIA of the line above
        // decides whose teams are listed.
        out(QStringLiteral("    \"select e.codigo_equipe_venda, e.descricao from ORVEX_VEN.EQUIPE_VENDA e,"
                           " ORVEX_VEN.EQUIPE_VENDA_USUARIO eu where e.id_equipe_venda = eu.id_equipe_venda and "
                           "eu.username = user\""));
        // Both values go into one arg call, which substitutes them in a single pass. With chained
        // calls, a percent escape such as %20 in the first value could be taken for a placeholder.
        out(QStringLiteral(
                "  %1 --db %2 --company 105 \"select ORVEX.PKG_ORVEX.GET_EMPRESA empresa, sysdate from dual\"")
                .arg(console, dbArg));
        // The names given to --param are those of the placeholders :ini and :fim in the statement
        // on the next line, so they must be renamed together.
        out(QStringLiteral("  %1 --db %2 --param ini=01/05/2024 --param fim=31/05/2024 \\").arg(console, dbArg));
        out(QStringLiteral("    \"select pd.codigo_representante, count(*) pedidos from ORVEX_VEN.PEDIDO pd"
                           " where pd.codigo_empresa = 1 and pd.data_faturamento between :ini and :fim"
                           " group by pd.codigo_representante order by 2 desc\""));
        out(QStringLiteral("  %1 --explain --db %2 \"select nvl(null, 'x') from dual\"   (the text it runs as)")
                .arg(console, dbArg));
        return 0;
    } catch (const std::exception& e) {
        // The handle and the connection have already been released by stack unwinding here. Lines
        // printed before the failure stay on stdout, so status 1 can follow a partial summary.
        std::fprintf(stderr, "orvex-demo-info: %s\n", e.what());
        return 1;
    }
}
