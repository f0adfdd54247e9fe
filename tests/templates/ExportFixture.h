/*
 * Gives each test a new temporary folder, which is also the working folder, and an in-memory
 * database named Export_Test. report() builds on query(), and query() reads the table itens; each
 * call replaces the object that the former call returned, so only the latest reference may be
 * used. path(), files() and pdfText() serve to look at what an export left behind. A derived
 * fixture that overrides SetUp or TearDown has to call these as well, creating its own objects
 * after SetUp and freeing them before TearDown.
 */
#pragma once
// A small table of every field type behind a real query, a report on it,
// fake desktop programs on PATH, and every message box recorded: the
// fixture of the export routines and the export dialog.

#include "../forms/FormsTestSupport.h"
#include "support/FakePrograms.h"
#include "support/Xlsx.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/forms/Dialogs.h"
#include "platform/report/QueryRowSource.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <memory>

namespace orvex::templates::test {

// The messages of a finished export.
inline const QString Concluida = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
inline const QString Sucesso = QStringLiteral("Relatório exportado com sucesso");

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        m_db = std::make_unique<orvex::db::Database>(QStringLiteral("Export_Test"));
        m_db->SetHandle(m_conn.get());
        m_conn->executeScript(
            QStringLiteral("create table itens (codigo varchar2(10), nome varchar2(40), valor number, "
                           "quantidade integer, emissao date, ativo boolean, total bigint)"));
        // Values picked for their edge cases: a code whose leading zeros are lost if it is taken
        // as a number, a third decimal that shows as 1.234,57 with two places, and a total beyond
        // the 32-bit limit of 2147483647.
        exec(QStringLiteral("insert into itens values ('00123', 'Açougue São João', 1234.565, 42, "
                            "'2024-01-31 00:00:00', 1, 9000000000)"));
        // Here the code is a text that looks like a date, the numbers are negative and the date
        // has a time of day.
        exec(QStringLiteral("insert into itens values ('31/01/2024', 'Frigorífico Ávila & Irmãos Comércio de Carnes', "
                            "-0.5, -7, '2024-02-01 18:30:00', 0, -1)"));
        exec(QStringLiteral("insert into itens values (null, null, null, null, null, null, null)"));
        m_cwd = QDir::currentPath();
        // Lets an export to a bare file name land in the folder that path() and files() look at.
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override
    {
        // Leaves the folder before m_dir is destroyed and removes it.
        QDir::setCurrent(m_cwd);
        // Users go before what they use: report, row source, query, database, connection.
        m_report.reset();
        m_source.reset();
        m_query.reset();
        m_db.reset();
        m_conn.reset();
    }

    void exec(const QString& sql)
    {
        orvex::db::Query q(QStringLiteral("Export_Test"));
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // The query of the exports, open.
    orvex::db::Query& query(const QString& where = QString())
    {
        m_query = std::make_unique<orvex::db::Query>(QStringLiteral("Export_Test"));
        // The text ends in a space so that a condition such as "where 1 = 0" can follow directly.
        m_query->SQL().Add(QStringLiteral("select codigo, nome, valor, quantidade, emissao, ativo, total from itens ")
                           + where);
        m_query->Open();
        return *m_query;
    }
    // A one-band report over query().
    orvex::report::Report& report()
    {
        // Calls query(), so a reference from an earlier query() is no longer valid after this.
        m_source = std::make_unique<orvex::report::QueryRowSource>(query());
        m_report = orvex::report::Report::fromJson(R"({"name": "itens", "page": {"paper": "A4"}, "pipeline": "itens",
          "bands": [{"type": "detail", "height": 5, "components": [
            {"type": "dbText", "field": "nome", "width": 90, "height": 4},
            {"type": "dbText", "field": "valor", "format": "#,0.00", "left": 100, "width": 30, "height": 4, "align": "right"}]}]})",
                                                   QStringLiteral("itens"));
        m_report->setPipeline(QStringLiteral("itens"), m_source.get());
        return *m_report;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    static QString pdfText(const QString& file)
    {
        QProcess p;
        // An absolute path, since PATH holds only the fake programs; the final "-" sends the text
        // to standard output.
        p.start(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    orvex::forms::TMessageBoxLog m_boxes;
    QTemporaryDir m_dir;
    orvex::test::FakePrograms m_programs; // PATH holds only these
    QString m_cwd;
    std::unique_ptr<orvex::db::Connection> m_conn;
    std::unique_ptr<orvex::db::Database> m_db;
    std::unique_ptr<orvex::db::Query> m_query;
    std::unique_ptr<orvex::report::QueryRowSource> m_source;
    std::unique_ptr<orvex::report::Report> m_report;
};

} // namespace orvex::templates::test
