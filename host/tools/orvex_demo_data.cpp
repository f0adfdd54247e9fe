// orvex-demo-data: writes a demo host database.
#include "host/db/HostSchema.h"
#include "host/demo/DemoData.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const char* const kUsage =
    "usage: orvex-demo-data --out FILE [--scale N] [--seed S] [--force]\n"
    "\n"
    "Writes a new host database with demo data of a meat-processing and\n"
    "distribution group: companies (one without a logo, one with a code above\n"
    "99), sales teams, users, agents, customers, products, price tables,\n"
    "orders, invoices, receivable titles and agent current-account movements.\n"
    "\n"
    "  --out FILE   the database to write; an existing file is refused\n"
    "  --scale N    size, a number above 0 (default 1). 1 gives about 4,000\n"
    "               invoice items; 250 gives about 1,000,000 invoice items and\n"
    "               200,000 current-account movements; 0.005 a few rows\n"
    "  --seed S     the random seed (default 1): equal seeds and scales give\n"
    "               equal databases\n"
    "  --force      replace FILE when it exists\n";

int usageError(const char* message)
{
    std::fprintf(stderr, "orvex-demo-data: %s\n\n%s", message, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString out;
    orvex::host::DemoDataOptions options;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!std::strcmp(arg, "--out")) {
            const char* v = value();
            if (!v)
                return usageError("--out needs a file name");
            out = QString::fromLocal8Bit(v);
        } else if (!std::strcmp(arg, "--scale")) {
            const char* v = value();
            bool ok = false;
            options.scale = v ? QString::fromLatin1(v).toDouble(&ok) : 0;
            if (!ok || !(options.scale > 0))
                return usageError("--scale needs a number above 0");
        } else if (!std::strcmp(arg, "--seed")) {
            const char* v = value();
            bool ok = false;
            options.seed = v ? QString::fromLatin1(v).toULongLong(&ok) : 0;
            if (!ok)
                return usageError("--seed needs a whole number");
        } else if (!std::strcmp(arg, "--force")) {
            force = true;
        } else {
            return usageError((QStringLiteral("unknown argument: ") + QString::fromLocal8Bit(arg)).toLocal8Bit().constData());
        }
    }
    if (out.isEmpty())
        return usageError("--out is required");

    try {
        QElapsedTimer timer;
        timer.start();
        const auto s = orvex::host::writeDemoDatabase(out, options, force);
        std::printf("%s: %lld companies, %lld teams, %lld users, %lld agents, %lld customers, %lld products,\n"
                    "  %lld price tables, %lld orders (%lld items), %lld invoices (%lld items),\n"
                    "  %lld receivable titles, %lld current-account movements; %.1f s\n",
                    out.toLocal8Bit().constData(), s.companies, s.teams, s.users, s.agents, s.customers, s.products,
                    s.priceTables, s.orders, s.orderItems, s.invoices, s.invoiceItems, s.titles, s.movements,
                    double(timer.elapsed()) / 1000.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-demo-data: %s\n", e.what());
        return 1;
    }
}
