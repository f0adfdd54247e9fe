// The host database's functions and session objects, called through the
// engine with the statements the library sends.

#include "HostFixture.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using orvex::db::DatabaseError;
using orvex::db::Query;
using orvex::test::HostFile;
using orvex::test::HostSessionDb;

namespace {

const QString kAlias = QStringLiteral("HostFunctionsTest");
const QString kOther = QStringLiteral("HostFunctionsOther");

QString scalar(const QString& alias, const QString& sql)
{
    Query q(alias);
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).IsNull() ? QStringLiteral("<null>") : q.Fields(0).AsString();
}

void exec(const QString& alias, const QString& sql)
{
    Query q(alias);
    q.SQL().Add(sql);
    q.ExecSQL();
}

class HostFunctionsTest : public ::testing::Test {
protected:
    HostFile file{"ven111.sql"};
};

TEST_F(HostFunctionsTest, UserIsTheSessionUserInCapitals)
{
    HostSessionDb db(file.path(), QStringLiteral(" gerente "), kAlias);
    EXPECT_EQ(scalar(kAlias, QStringLiteral("select user from dual")), QStringLiteral("GERENTE"));
    EXPECT_EQ(scalar(kAlias, QStringLiteral("select TRIM(USER) from dual")), QStringLiteral("GERENTE"));
}

TEST_F(HostFunctionsTest, MensagemErroTurnsTechnicalTextsIntoUserMessages)
{
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);
    struct Case {
        const char* technical;
        const char* startOfMessage;
    };
    const Case cases[] = {
        {"ORA-00001: unique constraint (ORVEX_VEN.PK_PEDIDO) violated", "Registro já cadastrado."},
        {"ORA-01400: cannot insert NULL into (\"ORVEX_VEN\".\"PEDIDO\".\"CODIGO_CLIENTE\")",
         "Campo obrigatório não informado."},
        {"ORA-02292: integrity constraint (ORVEX_FIN.FK_CLIENTE) violated - child record found",
         "Este registro não pode ser excluído"},
        {"ORA-01017: invalid username/password; logon denied", "Usuário ou senha inválidos."},
        {"ORA-03114: not connected to ORACLE", "A conexão com o banco de dados foi perdida."},
        {"ORA-03113: end-of-file on communication channel", "A conexão com o banco de dados foi perdida."},
        // The connection message wins over the other code in the same text.
        {"ORA-00001 after ORA-03113: end-of-file on communication channel",
         "A conexão com o banco de dados foi perdida."},
        {"ORA-00600: internal error code", "Ocorreu um erro inesperado."},
        {"Access violation at address 0040A1B2", "Ocorreu um erro inesperado."},
        {"", "Ocorreu um erro inesperado."},
    };
    for (const Case& c : cases) {
        Query q(kAlias);
        q.SQL().Add(QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.ParamByName(QStringLiteral("1")).setAsString(QString::fromUtf8(c.technical));
        q.Open();
        EXPECT_TRUE(
            q.FieldByName(QStringLiteral("mensagem")).AsString().startsWith(QString::fromUtf8(c.startOfMessage)))
            << c.technical << " gave " << q.FieldByName(QStringLiteral("mensagem")).AsString().toStdString();
    }
}

TEST_F(HostFunctionsTest, MessagesComeFromTheHostTable)
{
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);
    orvex::host::execScript(db.opened.connection->native(),
                            "UPDATE orvex__mensagem_erro SET mensagem = 'Duplicado.' WHERE codigo = 'ORA-00001'");
    EXPECT_EQ(scalar(kAlias, QStringLiteral("select orvex.pkg_erro.mensagem_erro('ORA-00001: x') from dual")),
              QStringLiteral("Duplicado."));
}

class RolePasswordTest : public HostFunctionsTest {
protected:
    void SetUp() override
    {
        savedPassword_ = qgetenv("ORVEX_ROLE_PASSWORD");
        savedSettings_ = qgetenv("ORVEX_HOST_SETTINGS");
        qunsetenv("ORVEX_ROLE_PASSWORD");
        qputenv("ORVEX_HOST_SETTINGS", settingsDir_.filePath(QStringLiteral("host.ini")).toLocal8Bit());
    }
    void TearDown() override
    {
        restore("ORVEX_ROLE_PASSWORD", savedPassword_);
        restore("ORVEX_HOST_SETTINGS", savedSettings_);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // The error text of SET ROLE, empty when it succeeded.
    QString setRole(const QString& statement)
    {
        try {
            exec(kAlias, statement);
            return {};
        } catch (const DatabaseError& e) {
            return e.message();
        }
    }

    QTemporaryDir settingsDir_;
    QByteArray savedPassword_, savedSettings_;
};

TEST_F(RolePasswordTest, PasswordFromTheEnvironment)
{
    qputenv("ORVEX_ROLE_PASSWORD", "Carne2024");
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);

    const QString wrong = setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY carne2024"));
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("ORA-01979"))) << wrong.toStdString();
    EXPECT_FALSE(wrong.contains(QStringLiteral("Carne2024"), Qt::CaseInsensitive)) << "the password leaked";
    EXPECT_FALSE(db.opened.session->roleEnabled());

    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"Carne2024\"")).isEmpty());
    EXPECT_TRUE(db.opened.session->roleEnabled());

    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE OUTRO_PAPEL IDENTIFIED BY \"Carne2024\""))
                    .startsWith(QStringLiteral("ORA-01919")));
}

TEST_F(RolePasswordTest, PasswordFromTheSettingsFile)
{
    QFile ini(settingsDir_.filePath(QStringLiteral("host.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[roles]\nORVEX_USER=Frigorifico\n");
    ini.close();
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"Frigorifico\"")).isEmpty());
    EXPECT_TRUE(db.opened.session->roleEnabled());
}

TEST_F(RolePasswordTest, NoPasswordSetRefusesEveryPassword)
{
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);
    for (const char* statement : {"SET ROLE ORVEX_USER IDENTIFIED BY x", "SET ROLE ORVEX_USER"}) {
        const QString error = setRole(QString::fromLatin1(statement));
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01979"))) << statement << ": " << error.toStdString();
    }
    EXPECT_FALSE(db.opened.session->roleEnabled());
}

TEST_F(HostFunctionsTest, CompanyAndNlsStateBelongToTheSession)
{
    HostSessionDb first(file.path(), QStringLiteral("GERENTE"), kAlias);
    HostSessionDb second(file.path(), QStringLiteral("GERENTE"), kOther);
    const QString get = QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual");
    EXPECT_EQ(scalar(kAlias, get), QStringLiteral("<null>"));

    Query set(kAlias);
    set.SQL().Add(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
    set.ParamByName(QStringLiteral("empresa")).setAsFloat(105);
    set.ExecSQL();
    EXPECT_EQ(scalar(kAlias, get), QStringLiteral("105"));
    EXPECT_EQ(scalar(kOther, get), QStringLiteral("<null>"));

    set.ParamByName(QStringLiteral("empresa")).setAsString(QStringLiteral("cento e cinco"));
    try {
        set.ExecSQL();
        ADD_FAILURE() << "a text that is no number was taken as a company";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-06502"))) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(kAlias, get), QStringLiteral("105"));

    exec(kAlias, QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    EXPECT_TRUE(first.opened.session->nlsParametersSet());
    EXPECT_FALSE(second.opened.session->nlsParametersSet());
}

TEST_F(HostFunctionsTest, ScratchAndHandOverRowsArePrivateToTheConnection)
{
    HostSessionDb first(file.path(), QStringLiteral("GERENTE"), kAlias);
    HostSessionDb second(file.path(), QStringLiteral("VENDEDOR"), kOther);
    exec(kAlias, QStringLiteral("INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 10 , '12' )"));
    orvex::host::writeHandOver(*first.opened.connection, {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}});

    const QString clausula = QStringLiteral("select count(*) from orvex.clausula_in c where c.chave = 10");
    const QString handOver = QStringLiteral("select count(*) from orvex.orvex_session where name like '*BDE*%'");
    EXPECT_EQ(scalar(kAlias, clausula), QStringLiteral("1"));
    EXPECT_EQ(scalar(kOther, clausula), QStringLiteral("0"));
    EXPECT_EQ(scalar(kAlias, handOver), QStringLiteral("1"));
    EXPECT_EQ(scalar(kOther, handOver), QStringLiteral("0"));

    exec(kOther, QStringLiteral("DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = 10"));
    exec(kOther, QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'"));
    EXPECT_EQ(scalar(kAlias, clausula), QStringLiteral("1"));
    EXPECT_EQ(scalar(kAlias, handOver), QStringLiteral("1"));
}

TEST_F(HostFunctionsTest, CompaniesTheUserMaySee)
{
    HostSessionDb db(file.path(), QStringLiteral("VENDEDOR"), kAlias);
    Query q(kAlias);
    q.SQL().Add(QStringLiteral("select emp.codigo_empresa, orvex.permissao_empresa(emp.codigo_empresa) p from "
                               "ORVEX_FIS.EMPRESA emp order by 1"));
    QStringList seen;
    for (q.Open(); !q.Eof(); q.Next())
        seen << q.Fields(0).AsString() + QLatin1Char('=') + q.Fields(1).AsString();
    EXPECT_EQ(seen, QStringList({"1=1", "2=0", "105=0"}));
}

TEST_F(HostFunctionsTest, InconsistenciesOfAFailedPostingAreRecordedAndCleared)
{
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);
    orvex::host::execScript(db.opened.connection->native(), R"sql(
        INSERT INTO orvex_fis__plano_contas VALUES (1, '1.1', 'Ativo circulante', 0), (1, '1.1.2.01', 'Clientes', 1),
                                                   (1, '3.1.1.01', 'Receita', 1);
        INSERT INTO orvex_fis__contabilizacao_pendente VALUES
          (1, 1, '2024-05-10 00:00:00', 501, 'VENDA', 'NF 5001', '1.1.2.01', '3.1.1.01', 200),
          (2, 1, '2024-05-09 00:00:00', 502, 'VENDA', 'NF 5002', '1.1.2.01', NULL, 305),
          (3, 1, '2024-05-09 00:00:00', 503, 'COMISSAO', 'NF 5003', '1.1', '9.9.9', 0);
    )sql");
    exec(kAlias,
         QStringLiteral("BEGIN") + QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
             + QStringLiteral("END;"));
    // The inconsistency window's statement.
    Query q(kAlias);
    for (const char* line :
         {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
          "  from orvex_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie", " "})
        q.SQL().Add(QString::fromUtf8(line));
    QStringList rows;
    for (q.Open(); !q.Eof(); q.Next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.FieldByName(QStringLiteral("CHAVE")).AsString(),
                         q.FieldByName(QStringLiteral("ESPECIE")).AsString(),
                         q.FieldByName(QStringLiteral("DOCUMENTO")).AsString(),
                         q.FieldByName(QStringLiteral("DESCRICAO")).AsString());
    q.Close();
    EXPECT_EQ(rows,
              QStringList({
                  "503|COMISSAO|NF 5003|Conta crédito 9.9.9 não cadastrada no plano de contas da empresa 1.",
                  "503|COMISSAO|NF 5003|Conta débito 1.1 é sintética: lançamentos só em contas analíticas.",
                  "503|COMISSAO|NF 5003|Valor do lançamento deve ser maior que zero.",
                  "502|VENDA|NF 5002|Conta crédito não informada.",
              }));

    // Another session does not see them; clearing empties the table.
    HostSessionDb other(file.path(), QStringLiteral("GERENTE"), kOther);
    const QString count = QStringLiteral("select count(*) from orvex_fis.inconsistencia_contabilizacao");
    EXPECT_EQ(scalar(kOther, count), QStringLiteral("0"));
    exec(kAlias,
         QStringLiteral("BEGIN") + QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
             + QStringLiteral("  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    EXPECT_EQ(scalar(kAlias, count), QStringLiteral("0"));
}

} // namespace
