// The database helper routines on a real host database: columns chosen by
// kind, refusals before the database is touched, the scratch table by key,
// the company's name and logo, the server clock, and every query freed on
// every path (fault injection at each engine call).

#include "data/HostDatabase.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_Funcoes.h"
#include "db/FaultInjector.h"
#include "platform/db/DateTime.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>

using orvex::db::Value;
using orvex::db::VarType;
using orvex::test::FaultInjector;
using orvex::test::HostDatabase;

namespace {

// Runs the helper routines on a HostDatabase whose engine calls pass through a FaultInjector. The
// routines take no connection and find it by alias, so they work only between SetHandle in SetUp
// and its release in TearDown. The injector serves two purposes: a call count of 0 proves that a
// routine never reached the database, and reset(n) makes the n-th engine call fail. Rows written
// by the clause routines are read back with scratchRows, and the company set through
// module.SetEmpresa is the one that LogotipoEmpresa and EmpresaPadrao work with.
class HelpersTest : public ::testing::Test {
protected:
    void SetUp() override { module.Database1.SetHandle(host.connection.get()); }
    void TearDown() override { module.Database1.SetHandle(nullptr); }

    // logoSql is inserted as raw SQL, so that a caller can pass NULL or a blob literal such as
    // X'00FF'. The name is placed between quotes as it stands and must not contain an apostrophe.
    void addCompany(int code, const std::string& name, const std::string& logoSql = "NULL")
    {
        host.exec("INSERT INTO orvex_fis__empresa (codigo_empresa, razao_social, uf, cidade, logotipo) VALUES ("
                  + std::to_string(code) + ", '" + name + "', 'SC', 'Chapecó', " + logoSql + ")");
    }

    // Rows of the scratch table under key, as "column:value" of the one
    // value column that holds something.
    QStringList scratchRows(int key)
    {
        orvex::db::Query q(QString::fromLatin1(DataBaseAlias));
        // Ordering by rowid returns the rows in the order of insertion, which keeps list
        // comparisons stable.
        q.SQL().Add(
            QStringLiteral("select numero, data, caracter from orvex.clausula_in where chave = :k order by rowid"));
        q.ParamByName(QStringLiteral("k")).setAsInteger(key);
        QStringList rows;
        for (q.Open(); !q.Eof(); q.Next()) {
            QStringList filled;
            if (!q.FieldByName(QStringLiteral("numero")).IsNull())
                filled << QStringLiteral("NUMERO:")
                        + QString::number(q.FieldByName(QStringLiteral("numero")).AsFloat());
            if (!q.FieldByName(QStringLiteral("data")).IsNull())
                filled << QStringLiteral("DATA:")
                        + orvex::db::QDateTimeFromDateTime(q.FieldByName(QStringLiteral("data")).AsDateTime())
                              .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            if (!q.FieldByName(QStringLiteral("caracter")).IsNull())
                filled << QStringLiteral("CARACTER:") + q.FieldByName(QStringLiteral("caracter")).AsString();
            // A row with two filled columns becomes "NUMERO:1|CARACTER:1" and a row with none an
            // empty string, so either one breaks the comparison instead of passing unnoticed.
            rows << filled.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Encodes a plain image in memory and returns its bytes as hex digits, ready to stand between
    // X' and ' in addCompany. Another format gives a valid image that is not a bitmap.
    static QString bmpHex(int width, int height, const char* format = "BMP")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return QString::fromLatin1(bytes.toHex());
    }

    // The order of these members matters: host is built with the driver, and module, declared
    // last, is destroyed before the connection it borrows.
    std::shared_ptr<FaultInjector> driver = std::make_shared<FaultInjector>();
    HostDatabase host{driver};
    QTemporaryDir hostFolder;
    TDataModule_Library module{nullptr, hostFolder.path()};
};

TEST_F(HelpersTest, NomeEmpresaGivesTodasForCodesUpToZeroWithoutAQuery)
{
    // The code is a double, so -0.5 checks that fractions below zero also count as all companies.
    for (const double code : {0.0, -3.0, -0.5}) {
        // Restarts the call count and arms no failure, since failing calls are numbered from 1.
        driver->reset(0);
        EXPECT_EQ(NomeEmpresa(code), QStringLiteral("<Todas>")) << code;
        EXPECT_EQ(driver->calls, 0) << "the database was touched for code " << code;
    }
}

TEST_F(HelpersTest, NomeEmpresaCapitalisesOnlyAToZ)
{
    addCompany(7, "frigorífico são joão ltda");
    addCompany(8, "Açougue Ébano & filhos");
    // Accented letters keep the case they have in the table: the í and ã stay small between
    // capitals, and É is a capital only because it was stored so.
    EXPECT_EQ(NomeEmpresa(7), QStringLiteral("FRIGORíFICO SãO JOãO LTDA"));
    EXPECT_EQ(NomeEmpresa(8), QStringLiteral("AçOUGUE ÉBANO & FILHOS"));
    EXPECT_EQ(NomeEmpresa(99), QString()) << "a code without a company gives an empty name";
}

TEST_F(HelpersTest, InserirClausulaInFillsTheColumnOfTheValuesKind)
{
    // Dates are doubles that count days, with the time of day as the fraction. Taking 0.3 / 86400
    // off midnight of 1 February gives 23:59:59.7 on 31 January, which must be stored as 23:59:59.
    const double when = orvex::db::DateTimeFromQDateTime(QDateTime(QDate(2026, 1, 15), QTime(10, 30, 5)));
    const double midnight = orvex::db::DateTimeFromQDateTime(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    // The column follows the kind of the value and not its content: the string "123" goes to
    // CARACTER, the integer 123 to NUMERO.
    const struct {
        Value value;
        QString stored;
    } cases[] = {
        {Value::fromString(QStringLiteral("123")), QStringLiteral("CARACTER:123")},
        {Value::fromUString(QStringLiteral("Equipe São Paulo")), QStringLiteral("CARACTER:Equipe São Paulo")},
        {Value::fromInt32(123), QStringLiteral("NUMERO:123")},
        {Value::fromSmallInt(-7), QStringLiteral("NUMERO:-7")},
        {Value::fromByte(200), QStringLiteral("NUMERO:200")},
        {Value::fromDouble(1.5), QStringLiteral("NUMERO:1.5")},
        {Value::fromSingle(0.25f), QStringLiteral("NUMERO:0.25")},
        {Value::fromCurrency(12.3456), QStringLiteral("NUMERO:12.3456")},
        {Value::fromDate(when), QStringLiteral("DATA:15/01/2026 10:30:05")},
        {Value::fromDate(midnight), QStringLiteral("DATA:01/02/2026 00:00:00")},
        // a fraction of a second is cut, not carried into the next day
        {Value::fromDate(midnight - 0.3 / 86400), QStringLiteral("DATA:31/01/2026 23:59:59")},
    };
    for (const auto& c : cases) {
        // Empties the key first, so the one row expected below can only come from this case.
        LimparClausulaIn(10);
        InserirClausulaIn(10, c.value);
        EXPECT_EQ(scratchRows(10), QStringList{c.stored}) << orvex::db::VarTypeName(c.value.type()).toStdString();
    }
}

TEST_F(HelpersTest, InserirClausulaInRefusesNaNAndInfinity)
{
    // These kinds are accepted when finite, so here the refusal depends on the value. Both signs
    // of infinity, the single-precision kind and the date kind are covered.
    for (const Value& value : {Value::fromDouble(std::nan("")), Value::fromDouble(HUGE_VAL),
                               Value::fromSingle(-HUGE_VALF), Value::fromDate(std::nan(""))}) {
        LimparClausulaIn(10);
        EXPECT_THROW(InserirClausulaIn(10, value), orvex::db::DatabaseError);
        EXPECT_TRUE(scratchRows(10).isEmpty());
    }
}

TEST_F(HelpersTest, InserirClausulaInRefusesOtherKindsBeforeTouchingTheDatabase)
{
    // The match is on the exact kind, without conversion: 5 is refused as Int64 or Word although
    // an Int32 is accepted, and "123" is refused as an OLE string. A caller has to convert first.
    const Value refused[] = {Value(),
                             Value::Null(),
                             Value::fromOleStr(QStringLiteral("123")),
                             Value::fromBool(true),
                             Value::fromShortInt(5),
                             Value::fromWord(5),
                             Value::fromLongWord(5),
                             Value::fromInt64(5),
                             Value::fromArray({Value::fromInt32(1)})};
    for (const Value& value : refused) {
        driver->reset(0);
        try {
            InserirClausulaIn(10, value);
            ADD_FAILURE() << "accepted " << orvex::db::VarTypeName(value.type()).toStdString();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
        EXPECT_EQ(driver->calls, 0) << orvex::db::VarTypeName(value.type()).toStdString();
    }
    EXPECT_TRUE(scratchRows(10).isEmpty());
}

TEST_F(HelpersTest, LimparClausulaInRemovesTheRowsOfItsKeyOnly)
{
    InserirClausulaIn(10, Value::fromString(QStringLiteral("1")));
    InserirClausulaIn(10, Value::fromString(QStringLiteral("2")));
    InserirClausulaIn(11, Value::fromString(QStringLiteral("3")));
    // Key 100 starts with the digits of 10 and key 11 follows it, so a deletion by prefix or by
    // range would be noticed.
    InserirClausulaIn(100, Value::fromString(QStringLiteral("4")));
    LimparClausulaIn(10);
    EXPECT_TRUE(scratchRows(10).isEmpty());
    EXPECT_EQ(scratchRows(11), QStringList{QStringLiteral("CARACTER:3")});
    EXPECT_EQ(scratchRows(100), QStringList{QStringLiteral("CARACTER:4")});
}

TEST_F(HelpersTest, LogotipoEmpresaLoadsOnlyABitmapOfTheCurrentCompany)
{
    addCompany(1, "Sem logotipo");
    addCompany(2, "Logotipo que não é imagem", "X'4E414F20534F4D4F5320424D50'");
    addCompany(3, "Logotipo PNG", "X'" + bmpHex(4, 4, "PNG").toStdString() + "'");
    addCompany(4, "Logotipo BMP", "X'" + bmpHex(5, 3).toStdString() + "'");
    // 40 hex digits are 20 bytes: the 14-byte file header and only the start of the header after
    // it. The even number of digits keeps the blob literal valid.
    addCompany(5, "BMP truncado", "X'" + bmpHex(5, 3).left(40).toStdString() + "'");

    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "no current company";
    // No logo, bytes that are no image, a PNG and a cut bitmap all give a null pointer and no
    // exception, so a caller must test the result before using it.
    for (const int company : {1, 2, 3, 5}) {
        module.SetEmpresa(company);
        EXPECT_EQ(LogotipoEmpresa(), nullptr) << "company " << company;
    }
    module.SetEmpresa(4);
    // The caller owns the image.
    const std::unique_ptr<QImage> logo = LogotipoEmpresa();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(5, 3));
    EXPECT_EQ(logo->pixelColor(2, 1), QColor(Qt::darkRed));
}

TEST_F(HelpersTest, EmpresaPadraoIsTheSessionsCompanyAsA32BitInteger)
{
    module.SetEmpresa(4);
    const Value empresa = EmpresaPadrao();
    // The kind matters as much as the number: InserirClausulaIn takes an Int32 but refuses an
    // Int64, so a wider result could not be passed on to it.
    EXPECT_EQ(empresa.type(), VarType::Integer);
    EXPECT_EQ(empresa.toInt(), 4);
}

// Registers orvex_sysdate again with a fixed answer; SQLite replaces a function of the same name,
// argument count and encoding. The text is neither copied here nor by SQLITE_STATIC, so
// storageText must live as long as the registration, as a string literal does.
void setServerClock(sqlite3* db, const char* storageText)
{
    auto fn = [](sqlite3_context* ctx, int, sqlite3_value**) {
        sqlite3_result_text(ctx, static_cast<const char*>(sqlite3_user_data(ctx)), -1, SQLITE_STATIC);
    };
    ASSERT_EQ(sqlite3_create_function_v2(db, "orvex_sysdate", 0, SQLITE_UTF8, const_cast<char*>(storageText), fn,
                                         nullptr, nullptr, nullptr),
              SQLITE_OK);
}

TEST_F(HelpersTest, DataServidorReadsTheServersClock)
{
    setServerClock(host.native(), "2026-03-10 14:30:05");
    EXPECT_DOUBLE_EQ(DataServidor(), orvex::db::DateTimeFromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(14, 30, 5))));
}

TEST_F(HelpersTest, EveryRoutineFreesItsQueryOnEveryPath)
{
    // The company needs a name and a readable logo, so that the routines run their full path and
    // meet all their engine calls.
    addCompany(4, "Empresa", "X'" + bmpHex(2, 2).toStdString() + "'");
    module.SetEmpresa(4);
    const struct {
        const char* name;
        std::function<void()> call;
        bool raises; // false: the routine swallows its errors
    } routines[] = {
        {"NomeEmpresa", [] { NomeEmpresa(4); }, true},
        {"LogotipoEmpresa", [] { LogotipoEmpresa(); }, false},
        {"EmpresaPadrao", [] { EmpresaPadrao(); }, true},
        {"DataServidor", [] { DataServidor(); }, true},
        {"LimparClausulaIn", [] { LimparClausulaIn(10); }, true},
        {"InserirClausulaIn", [] { InserirClausulaIn(10, Value::fromInt32(3)); }, true},
        {"SetEmpresa", [this] { module.SetEmpresa(4); }, true},
    };
    for (const auto& routine : routines) {
        int failurePoints = 0;
        // Fails the first engine call, then the second, and so on until a run ends without meeting
        // the failure. A routine with three calls runs four times: failAt 1 to 3 count as failure
        // points, and 4 ends the loop.
        for (int failAt = 1;; ++failAt) {
            driver->reset(failAt);
            bool raised = false;
            try {
                routine.call();
            } catch (const orvex::db::DatabaseError&) {
                raised = true;
            }
            // Checked before the break, so the run without a failure must also leave nothing open.
            EXPECT_EQ(driver->open(), 0) << routine.name << " failing at call " << failAt;
            EXPECT_EQ(host.openStatements(), 0) << routine.name << " failing at call " << failAt;
            if (!driver->failed)
                break; // the routine ran to its end without reaching call failAt
            ++failurePoints;
            EXPECT_EQ(raised, routine.raises) << routine.name << " failing at call " << failAt;
        }
        // Guards against a loop that proves nothing: if the injector were not in the path, the
        // first run would end the loop with 0 failure points and the checks above would still
        // pass.
        EXPECT_GE(failurePoints, 2) << routine.name;
    }
}

} // namespace
