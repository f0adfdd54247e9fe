// XLSX export of a query: TF_Print_Form5::exportar_excel2 (query -> typed
// cells -> libxlsxwriter in constant-memory mode) against a bare loop of
// sqlite3_step and libxlsxwriter writing the same cells. bench/xlsx_bench.sh
// runs both at two row counts and prints the ratio and the peak memory.
//
//   bench_xlsx_export prepare DB ROWS        the table of ROWS x 16 columns
//   bench_xlsx_export routine DB ROWS FILE   exportar_excel2 on a hidden template window
//   bench_xlsx_export bare DB ROWS FILE      sqlite3_step + libxlsxwriter
//
// Prints seconds (process CPU time) and peak_rss_mb.

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "templates/C_Print_Form5.h"

#include <QApplication>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

// 16 columns: a 32-bit code, 5 numbers, 3 more integers, 2 dates, 5 texts.
const char* const Columns = "id, valor1, valor2, valor3, valor4, valor5, qtde1, qtde2, qtde3, emissao, vencimento, "
                            "cliente, cidade, produto, unidade, observacao";

// Counts the processor time of all threads of the process, so time spent waiting for the disk is
// left out. A single reading means nothing by itself; the callers subtract two.
double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// VmHWM is the highest resident size since the process started, in kB, and it never falls. The
// routine figure therefore includes Qt and the form as well as the export. atol skips the blanks
// after the six-character prefix and stops before " kB". Where /proc has no such line the result
// is 0.
long peakKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

int prepare(const char* path, long rows)
{
    // A file left by an earlier run would already hold the table linhas, and "create table" would
    // fail.
    std::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK)
        return 1;
    // The recursive query counts i from 1 up to rows, so "id <= rows" later selects the whole
    // table. Its first row has no condition: a count of 0 still writes one. emissao always falls
    // at midnight, vencimento seldom: i = 1 gives 2024-01-01 08:31:00, while i = 930 adds 15 h 30
    // min and lands exactly on 2024-01-02 00:00:00.
    const std::string sql =
        "create table linhas (id integer, valor1 number, valor2 number, valor3 number, valor4 number, valor5 number, "
        "qtde1 integer, qtde2 integer, qtde3 integer, emissao date, vencimento date, cliente varchar2(60), "
        "cidade varchar2(40), produto varchar2(40), unidade varchar2(4), observacao varchar2(80));"
        "insert into linhas with recursive n(i) as (select 1 union all select i + 1 from n where i < "
        + std::to_string(rows)
        + ") select i, i * 1.25, i / 7.0, (i % 1000) * 3.5, -i / 3.0, i % 97 + 0.125, i % 1000, i * 3 % 5000, -(i % "
          "77), "
          "date('2024-01-01', '+' || (i % 365) || ' days') || ' 00:00:00', "
          "datetime('2024-01-01 08:30:00', '+' || (i % 9000) || ' minutes'), "
          "'Açougue São João ' || (i % 5000), 'São Paulo', 'Picanha bovina ' || (i % 300), 'KG', "
          "printf('Pedido %08d conferido', i) from n;";
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}

int routine(int argc, char** argv, const char* path, long rows, const char* out)
{
    QApplication app(argc, argv);
    auto conn = orvex::db::sqlite::Open(QString::fromLocal8Bit(path));
    orvex::db::Database database(QStringLiteral("Bench_Xlsx"));
    // The database gets a bare pointer while conn keeps ownership. conn is declared first, so it
    // is destroyed after the query and the database that use it.
    database.SetHandle(conn.get());
    orvex::db::Query query(QStringLiteral("Bench_Xlsx"));
    query.SQL().Add(QStringLiteral("select %1 from linhas where id <= :linhas").arg(QLatin1String(Columns)));
    query.ParamByName(QStringLiteral("linhas")).setAsInteger(int(rows));
    query.Open();
    orvex::forms::TMessageBoxLog boxes; // "Deseja visualizar a planilha?" answered No
    auto* form = orvex::forms::Application().CreateForm<TF_Print_Form5>(&orvex::forms::Application());
    // Only the export call is timed; starting Qt, opening the query and creating the form come
    // before the clock.
    const double t0 = cpuNow();
    form->exportar_excel2(&query, QString::fromLocal8Bit(out));
    const double seconds = cpuNow() - t0;
    // Success is read from the dialogs: a finished export shows exactly one box, the Yes/No
    // question. No box, a second one or other buttons count as a failure, and the recorded texts
    // say why.
    if (boxes.Shown().size() != 1 || boxes.Shown()[0].Buttons != orvex::forms::TMsgDlgButtons::YesNo) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(boxes.Texts().join(QLatin1Char('\n'))));
        return 1;
    }
    form->Free();
    std::printf("routine rows=%ld seconds=%.3f peak_rss_mb=%.1f\n", rows, seconds, peakKb() / 1024.0);
    return 0;
}

// Days since 30/12/1899 from "yyyy-mm-dd hh:mm:ss".
double serial(const char* t)
{
    // Fields that sscanf does not reach stay 0, so a date without a time counts as midnight.
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    std::sscanf(t, "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss);
    // Days from civil (proleptic Gregorian), then shift to the 1899 epoch.
    y -= m <= 2;
    // Years now begin in March, which puts the leap day at the end of the year. The 399 makes the
    // division round down for negative years too.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Days before the month, counted from March: 0 for March, 31 for April, 61 for May.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2024-01-01, y is 2023, era 5, yoe 23, doy 306 and doe 8706, so days is 730485 + 8706 -
    // 719468 = 19723. Adding 25569 gives the serial 45292.
    const long days = long(era) * 146097 + doe - 719468; // since 1970-01-01
    return double(days + 25569) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

int bare(const char* path, long rows, const char* out)
{
    // The clock starts before the database is opened, so opening, preparing and closing the
    // workbook all count here.
    const double t0 = cpuNow();
    sqlite3* db = nullptr;
    sqlite3_open(path, &db);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("select ") + Columns + " from linhas where id <= ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, rows);
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // row begins. Rows must therefore be written in ascending order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(out, &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Relatório");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), sqlite3_column_name(stmt, c), nullptr);
    lxw_row_t r = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++r;
        for (int c = 0; c < n; ++c) {
            // Positions in Columns: 9 and 10 are emissao and vencimento, the texts start at 11,
            // and the rest are numbers. Reordering Columns means changing these bounds.
            if (c >= 9 && c <= 10) {
                const double v = serial(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                // A serial without a fraction is midnight and is shown as a date alone, as for
                // emissao; 08:31 leaves a fraction and takes the format with the time.
                worksheet_write_number(sheet, r, lxw_col_t(c), v, v == double(long(v)) ? date : dateTime);
            } else if (c >= 11) {
                worksheet_write_string(sheet, r, lxw_col_t(c),
                                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), nullptr);
            } else {
                worksheet_write_number(sheet, r, lxw_col_t(c), sqlite3_column_double(stmt, c), nullptr);
            }
        }
    }
    sqlite3_finalize(stmt);
    // Closing assembles the xlsx file, a real part of the work, so it must come before the clock
    // is read below.
    workbook_close(book);
    sqlite3_close(db);
    std::printf("bare rows=%ld seconds=%.3f peak_rss_mb=%.1f\n", rows, cpuNow() - t0, peakKb() / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Lets the form be created on a machine without a display; a platform already chosen in the
    // environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_xlsx_export prepare|routine|bare DB ROWS [FILE]\n");
        return 2;
    }
    const long rows = std::atol(argv[3]);
    // prepare takes no FILE, so it is handled before the check for the fifth argument.
    if (std::strcmp(argv[1], "prepare") == 0)
        return prepare(argv[2], rows);
    if (argc < 5)
        return 2;
    if (std::strcmp(argv[1], "routine") == 0)
        return routine(argc, argv, argv[2], rows, argv[4]);
    return bare(argv[2], rows, argv[4]);
}
