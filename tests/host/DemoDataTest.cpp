// The demo data generator: deterministic, refuses to overwrite, and holds
// the cases the report needs to show.

#include "host/demo/DemoData.h"
#include "host/db/HostSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Opens a database read-only; closed on every path.
class ReadOnly {
public:
    // SQLITE_OPEN_READONLY makes the open fail for a missing file instead of creating an empty
    // one, so a query cannot run against a database that the generator never wrote.
    explicit ReadOnly(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    // SQLite can hand back a handle even when the open fails, and closing a null one does nothing,
    // so the close needs no condition.
    ~ReadOnly() { sqlite3_close(db_); }
    // A copy would hold the same handle and close it a second time.
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // The first column of every row, as text, joined by "|".
    QString column(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        orvex::host::check(db_, sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), sql);
        QStringList values;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Blobs go out as base64, whose alphabet has no "|", so a caller can split the joined
            // text back into whole values. A NULL takes the other branch and becomes an empty
            // text.
            if (sqlite3_column_type(stmt, 0) == SQLITE_BLOB)
                values << QString::fromLatin1(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0))
                        .toBase64());
            else
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        // sqlite3_close refuses a connection that still has an unfinalized statement, so each one
        // ends here, before the destructor runs.
        sqlite3_finalize(stmt);
        return values.join(QLatin1Char('|'));
    }
    // Meant for a query that gives one number: no rows, or several joined as "1|2", do not parse
    // and give 0.
    int count(const char* sql) const { return column(sql).toInt(); }

private:
    sqlite3* db_ = nullptr;
};

// SHA-256 of the whole file, so equal hashes mean byte-identical databases, not merely equal rows.
// A file that cannot be opened gives an empty array.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

TEST(DemoDataTest, SameSeedSameDatabaseAndNoSilentOverwrite)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.db")), b = dir.filePath(QStringLiteral("b.db"));
    orvex::host::DemoDataOptions options;
    options.scale = 0.1;
    options.seed = 7;
    const auto summary = orvex::host::writeDemoDatabase(a, options, false);
    orvex::host::writeDemoDatabase(b, options, false);
    EXPECT_EQ(fileHash(a), fileHash(b));
    EXPECT_EQ(summary.invoiceItems, 400);

    EXPECT_THROW(orvex::host::writeDemoDatabase(b, options, false), orvex::host::HostDatabaseError);
    EXPECT_EQ(fileHash(a), fileHash(b)) << "the refused run touched the file";
    options.seed = 8;
    // With overwriting allowed the same path is accepted. The changed hash shows both that the
    // file was replaced and that the seed affects the data.
    orvex::host::writeDemoDatabase(b, options, true);
    EXPECT_NE(fileHash(a), fileHash(b));

    // What a killed run left beside the file goes with the next run; only
    // the database stays.
    const QString d = dir.filePath(QStringLiteral("d.db"));
    {
        // The inner block closes this file before the generator runs. Its name starts with a dot,
        // so the listing below needs QDir::Hidden to notice it on Unix.
        QFile left(dir.filePath(QStringLiteral(".~d.db.0123456789ab")));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("a run killed midway");
    }
    orvex::host::writeDemoDatabase(d, options, false);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("d.db")}));

    // A scale of zero must be refused before anything appears under the target name.
    options.scale = 0;
    EXPECT_THROW(orvex::host::writeDemoDatabase(dir.filePath(QStringLiteral("c.db")), options, false),
                 orvex::host::HostDatabaseError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.db"))));
}

TEST(DemoDataTest, HoldsWhatTheReportNeedsToShow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    orvex::host::writeDemoDatabase(path, orvex::host::DemoDataOptions{}, false);
    // Declared after dir, so it is destroyed first and the database is closed before the temporary
    // folder is removed.
    ReadOnly db(path);

    // Comparing the joined column also fixes the number of rows: exactly one company has no logo,
    // and its code is 3.
    EXPECT_EQ(db.column("select codigo_empresa from orvex_fis__empresa where logotipo is null"), QStringLiteral("3"));
    EXPECT_GE(db.count("select count(*) from orvex_fis__empresa where codigo_empresa > 99"), 1);
    // If no company had a logo, splitting the empty text would still give one empty element, which
    // fails to load, so the loop cannot pass by never running.
    for (const QString& logo :
         db.column("select logotipo from orvex_fis__empresa where logotipo is not null").split('|')) {
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(logo.toLatin1()), "BMP"));
        EXPECT_EQ(image.size(), QSize(180, 48));
    }
    // The pattern finds a code with any character other than a digit: "12" is not counted, "A1"
    // would be.
    EXPECT_EQ(db.count("select count(*) from orvex_ven__equipe_venda where codigo_equipe_venda glob '*[^0-9]*'"), 0);
    // Distinct values in order pin the whole set: both flags must occur and no third value may.
    // The agent lookup in HostCalls.h branches on them: 1 shows all agents of the team, 0 just the
    // user's own.
    EXPECT_EQ(db.column("select distinct visualiza_pedido_equipe from orvex_ven__equipe_venda_usuario order by 1"),
              QStringLiteral("0|1"));
    EXPECT_EQ(db.column("select distinct tipo_unidade_medida from orvex_ven__item_saida_produto order by 1"),
              QStringLiteral("KG|U"));
    // Order items must occur both without and with a price table reference, so each case has rows.
    EXPECT_GT(db.count("select count(*) from orvex_ven__item_pedido where sequencial_tabela_preco is null"), 0);
    EXPECT_GT(db.count("select count(*) from orvex_ven__item_pedido where sequencial_tabela_preco is not null"), 0);
    EXPECT_EQ(db.column("select distinct situacao from orvex_mat__nota_saida order by 1"), QStringLiteral("C|E|R"));
    // The join counts just the kinds that some movement uses; a kind that is merely defined would
    // not satisfy this.
    EXPECT_EQ(
        db.column(
            "select distinct e.operacao from orvex_fin__conta_corrente_agente c join orvex_fin__especie_comissao e"
            " using (sequencial_especie_comissao) order by 1"),
        QStringLiteral("C|D"));
    // Dates in the engine's storage form, without a time of day.
    EXPECT_EQ(db.count("select count(*) from orvex_ven__pedido where data_faturamento not like '____-__-__ 00:00:00'"),
              0);
    // Every movement releases a title of its own order.
    EXPECT_EQ(db.count("select count(*) from orvex_fin__conta_corrente_agente c join orvex_fin__titulo_receber t"
                       " on t.sequencial_titulo_receber = c.sequencial_titulo_liberacao"
                       " where t.sequencial_pedido <> c.sequencial_pedido"),
              0);
    // At least one name must carry an accented letter, so the data includes text beyond ASCII.
    EXPECT_GT(db.count("select count(*) from orvex__entidade where nome glob '*[ãçéíóúâêôÁÉ]*'"), 0);
}

} // namespace
