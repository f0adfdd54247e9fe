#pragma once

#include <QString>

#include <cstdint>

struct sqlite3;

// Demo data of the host database: a meat-processing and distribution
// company group, generated deterministically from a seed.
namespace orvex::host {

struct DemoDataOptions {
    // 1 gives a small demo of about 4,000 invoice items; 250 gives about
    // 1,000,000 invoice items and 200,000 current-account movements.
    // Fractions give a few rows (0.005: about 20 items).
    double scale = 1.0;
    std::uint64_t seed = 1;
    // false: the rows without the indexes, for a database that is only read
    // through once (copied into another engine).
    bool indexes = true;
};

// Items per unit of scale.
constexpr int kDemoItemsPerScale = 4000;

struct DemoDataSummary {
    qint64 companies = 0;
    qint64 teams = 0;
    qint64 users = 0;
    qint64 agents = 0;
    qint64 customers = 0;
    qint64 products = 0;
    qint64 priceTables = 0;
    qint64 orders = 0;
    qint64 orderItems = 0;
    qint64 invoices = 0;
    qint64 invoiceItems = 0;
    qint64 titles = 0;
    qint64 movements = 0;
};

// Fills an empty database: creates the host schema, loads the data in one
// transaction, then adds the indexes (unless options.indexes is false).
// Throws HostDatabaseError.
DemoDataSummary fillDemoDatabase(sqlite3* db, const DemoDataOptions& options);

// Writes a new demo database at path: under a hidden temporary name beside
// it, renamed into place when complete, so that readers of path see the
// older database or the whole new one. Refuses (HostDatabaseError) a path
// that exists, unless overwrite is set, and a path that another run is
// writing.
DemoDataSummary writeDemoDatabase(const QString& path, const DemoDataOptions& options, bool overwrite);

// The first and last invoicing dates of the demo orders ("yyyy-MM-dd").
QString demoPeriodStart();
QString demoPeriodEnd();

} // namespace orvex::host
