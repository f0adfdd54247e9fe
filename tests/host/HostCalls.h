#pragma once
// The host database's functions and session objects as the report library
// calls them: one table of the library's own statement texts, binds and
// the rows or error each must give, run in turn through the engine on two
// sessions of one host database (A as " gerente ", B as VENDEDOR). A SQLite
// host file and a PostgreSQL database run the same table; each must give
// the rows written here.

#include "HostFixture.h"

#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orvex::test {

// What the host does on its own database, outside the library's sessions.
struct HostSide {
    QString where; // a host file or a postgresql:// URI
    // Runs a script written in the SQLite host's flattened names
    // (orvex_fis__plano_contas) on the host database.
    std::function<void(const QString& script)> runScript;
    // Stores the installation's password of role ORVEX_USER where the host
    // keeps it.
    std::function<void(const QString& password)> setRolePassword;
};

struct HostCallBind {
    enum Kind { Integer, Float, Text, Date, Null };
    const char* name;
    Kind kind;
    const char* value; // a number, a text, or a date yyyy-MM-dd
};

struct HostCall {
    char session = 'A';
    const char* sql = nullptr; // the library's lines, separated by \n
    std::vector<HostCallBind> binds = {};
    // Rows (fields joined by |, rows by \n; numbers by value, dates as
    // yyyy-MM-dd hh:mm:ss, <null>); for a statement without rows "".
    const char* rows = "";
    const char* error = nullptr; // the start of the error text, when it must fail
    const char* hostScript = nullptr; // run by the host before the statement
    const char* rolePassword = nullptr; // stored by the host before the statement
    bool anyOrder = false; // the statement orders no rows: compared sorted
};

inline constexpr char kInstallationPassword[] = "Carne 2024";

// The teams of the session's user.
inline constexpr char kEquipesDoUsuario[] = "/*PRG #347*/\n"
                                            "select e.codigo_equipe_venda \"Código\",\n"
                                            "       e.Descricao \"Descricao\"\n"
                                            "  from ORVEX_VEN.EQUIPE_VENDA e,\n"
                                            "       ORVEX_VEN.EQUIPE_VENDA_USUARIO eu\n"
                                            " where e.id_equipe_venda = eu.id_equipe_venda\n"
                                            "   and eu.username = user\n"
                                            " order by to_char(e.codigo_equipe_venda,'FM00000')";

// The agents the user may choose among the teams chosen under key 10.
inline constexpr char kAgentesDasEquipes[] =
    "select distinct R.CODIGO_REPRESENTANTE \"Código\",\n"
    "       R.NOME_FANTASIA \"Nome Fantasia\",\n"
    "       R.RAZAO_SOCIAL \"Razão Social\"\n"
    "  from ORVEX_VEN.V_ENTIDADE E,\n"
    "       ORVEX_FIN.REPRESENTANTE R,\n"
    "       ORVEX_VEN.EQUIPE_VENDA_MEMBRO EVM,\n"
    "       ORVEX_VEN.EQUIPE_VENDA EV,\n"
    "       (select distinct EVU.ID_EQUIPE_VENDA, EVU.USERNAME, EVU.VISUALIZA_PEDIDO_EQUIPE, F.ID_ENTIDADE\n"
    "          from ORVEX_VEN.EQUIPE_VENDA_USUARIO EVU,\n"
    "               ORVEX_RH.FUNCIONARIO F\n"
    "         where F.USERNAME = EVU.USERNAME\n"
    "           and F.USERNAME = TRIM(USER)) EU\n"
    " where E.ID_ENTIDADE = R.ID_ENTIDADE\n"
    "   and R.CODIGO_REPRESENTANTE = EVM.CODIGO_REPRESENTANTE\n"
    "   and EVM.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA\n"
    "   and EV.ID_EQUIPE_VENDA  = EU.ID_EQUIPE_VENDA\n"
    "   and ((EU.VISUALIZA_PEDIDO_EQUIPE = 1) or\n"
    "        (EU.VISUALIZA_PEDIDO_EQUIPE = 0 AND R.ID_ENTIDADE = EU.ID_ENTIDADE))\n"
    "   AND EV.CODIGO_EQUIPE_VENDA in (select c.caracter from orvex.clausula_in c where c.chave = 10) ";

inline const std::vector<HostCall>& hostCalls()
{
    using B = HostCallBind;
    static const std::vector<HostCall> calls = {
        // The report window's companies: those the user may see.
        {.session = 'A',
         .sql = "select emp.codigo_empresa,\n"
                "       '('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social,\n"
                "       emp.uf,\n"
                "       emp.cidade ||' - ' ||emp.uf cidade,\n"
                "       emp.razao_social nome_empresa,\n"
                "       p.filtro_digitacao_pedido\n"
                "  from ORVEX_FIS.EMPRESA emp,\n"
                "       ORVEX_VEN.PARAMETROS p\n"
                " where p.codigo_empresa = emp.codigo_empresa\n"
                "   and orvex.permissao_empresa(emp.codigo_empresa) = 1\n"
                " order by razao_social",
         .rows = "1|( 01) Frigorífico Teste Ltda.|SP|Marília - SP|Frigorífico Teste Ltda.|0\n"
                 "2|( 02) Outra Empresa S.A.|PR|Londrina - PR|Outra Empresa S.A.|0"},
        {.session = 'B',
         .sql = "select emp.codigo_empresa, orvex.permissao_empresa(emp.codigo_empresa) p from\n"
                "ORVEX_FIS.EMPRESA emp order by 1",
         .rows = "1|1\n2|0\n105|0"},

        // The session's user (the host opened A as " gerente "), in capitals.
        {.session = 'A', .sql = "select user from dual", .rows = "GERENTE"},
        {.session = 'B', .sql = "select user from dual", .rows = "VENDEDOR"},

        // The role of the library's own login, with the installation's
        // password: refused while the installation has none. A goes on
        // under the role from here, as after the library's login.
        {.session = 'A',
         .sql = "SET ROLE ORVEX_USER IDENTIFIED BY \"Carne 2024\"",
         .error = "ORA-01979: missing or invalid password for role 'ORVEX_USER' (no password is set for the role "
                  "on this installation"},
        {.session = 'A',
         .sql = "SET ROLE ORVEX_USER IDENTIFIED BY \"carne 2024\"",
         .error = "ORA-01979: missing or invalid password for role 'ORVEX_USER'",
         .rolePassword = kInstallationPassword},
        {.session = 'A', .sql = "SET ROLE ORVEX_USER IDENTIFIED BY carne", .error = "ORA-01979"},
        {.session = 'A', .sql = "SET ROLE ORVEX_USER", .error = "ORA-01979"},
        {.session = 'A',
         .sql = "SET ROLE OUTRO_PAPEL IDENTIFIED BY \"Carne 2024\"",
         .error = "ORA-01919: role 'OUTRO_PAPEL' does not exist"},
        {.session = 'A', .sql = "SET ROLE ORVEX_USER IDENTIFIED BY \"Carne 2024\""},

        // The session's company: set by the library, read back, its own.
        {.session = 'A', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "<null>"},
        {.session = 'A',
         .sql = "BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;",
         .binds = {{"empresa", B::Float, "105"}}},
        {.session = 'A', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "105"},
        {.session = 'B', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "<null>"},
        {.session = 'A',
         .sql = "SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA",
         .rows = "<null>"},
        {.session = 'A',
         .sql = "BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;",
         .binds = {{"empresa", B::Text, "cento e cinco"}},
         .error = "ORA-06502"},
        {.session = 'A',
         .sql = "BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;",
         .binds = {{"empresa", B::Text, "NaN"}},
         .error = "ORA-06502: PL/SQL: numeric or value error"},
        {.session = 'A', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "105"},
        {.session = 'B',
         .sql = "BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;",
         .binds = {{"empresa", B::Float, "1"}}},
        {.session = 'B', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "1"},
        // A code bound as a text that is a number is taken.
        {.session = 'B',
         .sql = "BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;",
         .binds = {{"empresa", B::Text, "2"}}},
        {.session = 'B', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "2"},
        {.session = 'A', .sql = "select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual", .rows = "105"},
        {.session = 'A', .sql = "BEGIN ORVEX.SET_NLS_PARAMETERS; END;"},

        // The error window's user message for a technical text.
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-00001: unique constraint (ORVEX_VEN.PK_PEDIDO) violated"}},
         .rows =
             "Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma identificação."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-01400: cannot insert NULL into (\"ORVEX_VEN\".\"PEDIDO\".\"CODIGO_CLIENTE\")"}},
         .rows = "Campo obrigatório não informado. Preencha todos os campos obrigatórios e tente novamente."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text,
                    "ORA-02292: integrity constraint (ORVEX_FIN.FK_CLIENTE) violated - child record "
                    "found"}},
         .rows = "Este registro não pode ser excluído porque existem outros registros que dependem dele."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-01017: invalid username/password; logon denied"}},
         .rows = "Usuário ou senha inválidos. Verifique os dados de acesso ao banco de dados."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-03114: not connected to ORACLE"}},
         .rows = "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-03113: end-of-file on communication channel"}},
         .rows = "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        // The connection message wins over the other code in the same text.
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-00001 after ORA-03113: end-of-file on communication channel"}},
         .rows = "A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-00600: internal error code"}},
         .rows = "Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao "
                 "suporte."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "Access violation at address 0040A1B2"}},
         .rows =
             "Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, ""}},
         .rows =
             "Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte."},
        // The messages are the host's rows.
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-00001: x"}},
         .rows = "Duplicado.",
         .hostScript = "UPDATE orvex__mensagem_erro SET mensagem = 'Duplicado.' WHERE codigo = 'ORA-00001'"},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-01722: invalid number"}},
         .rows = "Número inválido. Verifique os códigos e valores informados: um deles não é um número."},
        // An application error raised by the database: without a row of its
        // own, the text after its code, without the stack lines after it.
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text,
                    "ORA-20001: Pedido 112 bloqueado: limite de crédito excedido.\n"
                    "ORA-06512: em \"ORVEX_VEN.PKG_PEDIDO\", line 40\nORA-06512: em line 1"}},
         .rows = "Pedido 112 bloqueado: limite de crédito excedido."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "Erro geral de SQL.\r\nORA-20999:  Cliente sem cadastro\r\nORA-06512: em line 3"}},
         .rows = "Cliente sem cadastro"},
        // Outside the range, or with no text after the code: the rest.
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-21000: x"}},
         .rows =
             "Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte."},
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-20002: \nORA-06512: em line 1"}},
         .rows =
             "Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte."},
        // With a row of its own, the row's message.
        {.sql = "select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual",
         .binds = {{"1", B::Text, "ORA-20001: Pedido 112 bloqueado.\nORA-06512: em line 1"}},
         .rows = "Pedido bloqueado. Procure o departamento financeiro.",
         .hostScript = "INSERT INTO orvex__mensagem_erro (codigo, prioridade, mensagem) VALUES ('ORA-20001', 10, "
                       "'Pedido bloqueado. Procure o departamento financeiro.')"},

        // A failed accounting posting: its inconsistencies recorded (twice:
        // the second replaces the first), listed, private, cleared.
        {.session = 'A',
         .sql = "BEGIN\n  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;\nEND;",
         .hostScript = "INSERT INTO orvex_fis__plano_contas VALUES (1, '1.1', 'Ativo circulante', 0),"
                       " (1, '1.1.2.01', 'Clientes', 1), (1, '3.1.1.01', 'Receita', 1);\n"
                       "INSERT INTO orvex_fis__contabilizacao_pendente VALUES\n"
                       " (1, 1, '2024-05-10 00:00:00', 501, 'VENDA', 'NF 5001', '1.1.2.01', '3.1.1.01', 200),\n"
                       " (2, 1, '2024-05-09 00:00:00', 502, 'VENDA', 'NF 5002', '1.1.2.01', NULL, 305),\n"
                       " (3, 1, '2024-05-09 00:00:00', 503, 'COMISSAO', 'NF 5003', '1.1', '9.9.9', 0);"},
        {.session = 'A', .sql = "BEGIN\n  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;\nEND;"},
        {.session = 'A',
         .sql = "select i.*,\n"
                "       substr(i.descricao_erro, 1, 250) descricao\n"
                "  from orvex_fis.inconsistencia_contabilizacao i\n"
                "order by i.data,\n"
                "         i.especie\n"
                " ",
         .rows = // i.*: company, date, key, kind, document, error; then the error cut to 250
         "1|2024-05-09 00:00:00|503|COMISSAO|NF 5003|Conta crédito 9.9.9 não cadastrada no plano de contas da empresa "
         "1.|Conta crédito 9.9.9 não cadastrada no plano de contas da empresa 1.\n"
         "1|2024-05-09 00:00:00|503|COMISSAO|NF 5003|Conta débito 1.1 é sintética: lançamentos só em contas "
         "analíticas.|Conta débito 1.1 é sintética: lançamentos só em contas analíticas.\n"
         "1|2024-05-09 00:00:00|503|COMISSAO|NF 5003|Valor do lançamento deve ser maior que zero.|Valor do lançamento "
         "deve ser maior que zero.\n"
         "1|2024-05-09 00:00:00|502|VENDA|NF 5002|Conta crédito não informada.|Conta crédito não informada."},
        {.session = 'B', .sql = "select count(*) from orvex_fis.inconsistencia_contabilizacao", .rows = "0"},
        {.session = 'B',
         .sql = "BEGIN\n  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;\n"
                "  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;\nEND;"},
        {.session = 'A', .sql = "select count(*) from orvex_fis.inconsistencia_contabilizacao", .rows = "4"},
        {.session = 'A',
         .sql = "BEGIN\n  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;\n"
                "  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;\nEND;"},
        {.session = 'A', .sql = "select count(*) from orvex_fis.inconsistencia_contabilizacao", .rows = "0"},

        // The filter values a window hands to the report, one typed value a
        // row, each session its own.
        {.session = 'A',
         .sql = "INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
         .binds = {{"CHAVE", B::Integer, "10"}, {"DADOS", B::Text, "12"}}},
        {.session = 'A',
         .sql = "INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
         .binds = {{"CHAVE", B::Integer, "10"}, {"DADOS", B::Text, "7"}}},
        {.session = 'A',
         .sql = "INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )",
         .binds = {{"CHAVE", B::Integer, "11"}, {"DADOS", B::Float, "2.5"}}},
        {.session = 'A',
         .sql = "INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , \nDATA )\nVALUES ( :CHAVE , :DADOS )",
         .binds = {{"CHAVE", B::Integer, "12"}, {"DADOS", B::Date, "2024-05-31"}}},
        {.session = 'B',
         .sql = "INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
         .binds = {{"CHAVE", B::Integer, "10"}, {"DADOS", B::Text, "3"}}},
        {.session = 'A',
         .sql = "select c.chave, c.numero, c.data, c.caracter from orvex.clausula_in c order by 1, 4",
         .rows = "10|<null>|<null>|12\n10|<null>|<null>|7\n11|2.5|<null>|<null>\n12|<null>|2024-05-31 00:00:00|<null>"},
        {.session = 'B', .sql = "select c.caracter from orvex.clausula_in c where c.chave = 10", .rows = "3"},
        // The report window's lookups: the user's teams, and the agents of
        // the teams the session chose (A: 12 and 7, B: 3, not B's).
        {.session = 'A', .sql = kEquipesDoUsuario, .rows = "3|Equipe Paraná\n7|Equipe Interior\n12|Equipe Capital"},
        {.session = 'B', .sql = kEquipesDoUsuario, .rows = "12|Equipe Capital"},
        {.session = 'A',
         .sql = kAgentesDasEquipes,
         .rows = "25|Álvaro|Álvaro Conceição Representações Ltda.\n31|Bárbara|Bárbara Gonçalves\n"
                 "40|Cássio|Cássio Magalhães Comércio Ltda.",
         .anyOrder = true},
        {.session = 'B', .sql = kAgentesDasEquipes, .rows = ""},
        {.session = 'B',
         .sql = "DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave",
         .binds = {{"Chave", B::Integer, "10"}}},
        {.session = 'B', .sql = "select count(*) from orvex.clausula_in", .rows = "0"},
        {.session = 'A',
         .sql = "select c.caracter from orvex.clausula_in c where c.chave = 10 order by 1",
         .rows = "12\n7"},
        {.session = 'A',
         .sql = "DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave",
         .binds = {{"Chave", B::Integer, "10"}}},
        {.session = 'A', .sql = "select c.chave from orvex.clausula_in c order by 1", .rows = "11\n12"},

        // The hand-over rows the host wrote for the session, read in order
        // and consumed by the library; the other session's stay.
        {.session = 'A',
         .sql = "select * from orvex.orvex_session where name like '*BDE*%' order by n_value",
         .rows = "*BDE*LANGUAGE|2|1\n*BDE*SERVER NAME|orvex|2"},
        {.session = 'B',
         .sql = "select * from orvex.orvex_session where name like '*BDE*%' order by n_value",
         .rows = "*BDE*LANGUAGE|3|1"},
        {.session = 'B', .sql = "delete orvex.orvex_session where name like '*BDE*%'"},
        {.session = 'A', .sql = "select count(*) from orvex.orvex_session", .rows = "2"},
        {.session = 'A', .sql = "delete orvex.orvex_session where name like '*BDE*%'"},
        {.session = 'A', .sql = "select count(*) from orvex.orvex_session", .rows = "0"},
    };
    return calls;
}

// A field as the table writes it.
inline QString hostCallField(const db::Field& f)
{
    if (f.IsNull())
        return QStringLiteral("<null>");
    switch (f.DataType()) {
    case db::FieldType::Float:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
        return QString::number(f.AsFloat(), 'g', 12); // AsString shows the process's separators
    case db::FieldType::DateTime:
        return db::QDateTimeFromDateTime(f.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case db::FieldType::Blob:
        return QStringLiteral("<%1 bytes>").arg(f.AsBytes().size());
    default:
        return f.AsString();
    }
}

// Runs one call on the database registered as alias; the rows it gave, or
// its error text after "error: ".
inline QString runHostCall(const QString& alias, const HostCall& call)
{
    db::Query q(alias);
    for (const QString& line : QString::fromUtf8(call.sql).split(QLatin1Char('\n')))
        q.SQL().Add(line);
    for (const HostCallBind& b : call.binds) {
        db::Param& p = q.ParamByName(QString::fromLatin1(b.name));
        const QString value = QString::fromUtf8(b.value);
        switch (b.kind) {
        case HostCallBind::Integer:
            p.setAsInteger(value.toInt());
            break;
        case HostCallBind::Float:
            p.setAsFloat(value.toDouble());
            break;
        case HostCallBind::Text:
            p.setAsString(value);
            break;
        case HostCallBind::Date:
            p.setAsDateTime(db::DateTimeFromQDateTime(QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0))));
            break;
        case HostCallBind::Null:
            p.Clear();
            break;
        }
    }
    try {
        // A query's first word, after a leading comment, is SELECT.
        static const QRegularExpression query(QStringLiteral("^\\s*(/\\*.*?\\*/\\s*)?select\\b"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
        if (!query.match(QString::fromUtf8(call.sql)).hasMatch()) {
            q.ExecSQL();
            return {};
        }
        QStringList rows;
        for (q.Open(); !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i)
                fields << hostCallField(q.Fields(i));
            rows << fields.join(QLatin1Char('|'));
        }
        if (call.anyOrder)
            rows.sort();
        return rows.join(QLatin1Char('\n'));
    } catch (const db::DatabaseError& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// The installation's settings as the host reads them (ORVEX_ROLE_PASSWORD,
// ORVEX_HOST_SETTINGS) without a password of ORVEX_USER, the settings file
// in a folder of its own; both variables restored afterwards.
class NoRolePasswordSet {
public:
    NoRolePasswordSet()
    {
        qunsetenv("ORVEX_ROLE_PASSWORD");
        qputenv("ORVEX_HOST_SETTINGS", settingsFile().toLocal8Bit());
    }
    ~NoRolePasswordSet()
    {
        restore("ORVEX_ROLE_PASSWORD", m_password);
        restore("ORVEX_HOST_SETTINGS", m_settings);
    }
    NoRolePasswordSet(const NoRolePasswordSet&) = delete;
    NoRolePasswordSet& operator=(const NoRolePasswordSet&) = delete;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("host.ini")); }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_password = qgetenv("ORVEX_ROLE_PASSWORD"), m_settings = qgetenv("ORVEX_HOST_SETTINGS");
    QTemporaryDir m_dir;
};

// The whole table on the host database of host: sessions A (" gerente ") and
// B (VENDEDOR) opened as the host opens them, each call's result checked.
// The installation has no password of ORVEX_USER until a call stores one.
inline void runHostCalls(const HostSide& host)
{
    NoRolePasswordSet installation;

    const QString aliasA = QStringLiteral("HostCallsA"), aliasB = QStringLiteral("HostCallsB");
    HostSessionDb a(host.where, QStringLiteral(" gerente "), aliasA);
    HostSessionDb b(host.where, QStringLiteral("VENDEDOR"), aliasB);
    host::writeHandOver(
        *a.opened.connection,
        {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}, {QStringLiteral("SERVER NAME"), QStringLiteral("orvex")}});
    host::writeHandOver(*b.opened.connection, {{QStringLiteral("LANGUAGE"), QStringLiteral("3")}});

    int step = 0;
    for (const HostCall& call : hostCalls()) {
        ++step;
        SCOPED_TRACE(testing::Message() << "call " << step << " on " << call.session << ": " << call.sql);
        if (call.hostScript)
            host.runScript(QString::fromUtf8(call.hostScript));
        if (call.rolePassword)
            host.setRolePassword(QString::fromUtf8(call.rolePassword));
        const QString result = runHostCall(call.session == 'A' ? aliasA : aliasB, call);
        if (call.error) {
            EXPECT_TRUE(result.startsWith(QStringLiteral("error: ") + QString::fromUtf8(call.error)))
                << result.toStdString();
            EXPECT_FALSE(result.contains(QLatin1String("arne"), Qt::CaseInsensitive))
                << "the password shows in " << result.toStdString();
        } else {
            EXPECT_EQ(result.toStdString(), call.rows);
        }
    }
}

} // namespace orvex::test
