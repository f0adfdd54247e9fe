// Queries on an in-memory database: named parameters, fields, navigation,
// the database component's own login and the adoption of a host handle.

#include "platform/db/Query.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

using namespace orvex::db;

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = Connection::open(QStringLiteral(":memory:"));
        conn->registerSchema(QStringLiteral("ORVEX_FIS"));
        conn->executeScript(QStringLiteral(
            "CREATE TABLE orvex_fis__empresa (codigo_empresa NUMBER(5) PRIMARY KEY, razao_social VARCHAR2(60), "
            "data_cadastro DATE)"));
        conn->execute(
            QStringLiteral("INSERT INTO orvex_fis__empresa VALUES (1, 'Frigorífico Ávila', '2024-01-31 00:00:00')"));
        conn->execute(
            QStringLiteral("INSERT INTO orvex_fis__empresa VALUES (2, 'Carnes do Sul', '2024-02-01 10:30:00')"));
        conn->execute(QStringLiteral("INSERT INTO orvex_fis__empresa VALUES (150, NULL, NULL)"));
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db->SetHandle(conn.get());
    }
    void TearDown() override
    {
        db.reset();
        conn.reset();
    }
    std::unique_ptr<Connection> conn;
    std::unique_ptr<Database> db;
};

TEST_F(QueryTest, NamedParametersBindEveryOccurrenceWithoutRegardToCase)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA"));
    q.SQL().Add(QStringLiteral(" WHERE Codigo_Empresa = :empresa or codigo_empresa = :EMPRESA + 1000"));
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName(QStringLiteral("Empresa")).setAsFloat(2);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("Carnes do Sul"));
    EXPECT_EQ(q.Fields(0).FieldName(), QStringLiteral("NOME"));
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(QueryTest, FieldsReadByTypeAndRowsByNavigation)
{
    Query q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select codigo_empresa, razao_social, data_cadastro from orvex_fis.empresa order by 1"));
    q.Open();
    EXPECT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).DataType(), FieldType::Float);
    EXPECT_EQ(q.FieldByName(QStringLiteral("data_cadastro")).DataType(), FieldType::DateTime);
    EXPECT_EQ(q.FieldByName(QStringLiteral("codigo_empresa")).AsInteger(), 1);
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("data_cadastro")).AsDateTime(), 45322.0);
    EXPECT_EQ(q.RecordCount(), 3);
    q.Next();
    q.Next();
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("razao_social")).IsNull());
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("razao_social")).AsString(), QStringLiteral("Frigorífico Ávila"));
    EXPECT_EQ(q.FindField(QStringLiteral("nada")), nullptr);
    EXPECT_THROW(q.FieldByName(QStringLiteral("nada")), DatabaseError);
}

} // namespace
