#pragma once
// VEN111's detail statement as a plain loop: the rows of the tables it
// joins read through SQLite once (every row, the columns it uses), then the
// same joins as hash look-ups and the same sums in memory. The floor the
// statement is measured against (bench/README.md).

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;

namespace orvex::bench::ven111floor {

// Dates as yyyymmdd (0: none).
struct Order {
    bool present = false;
    int64_t company = 0;
    int64_t team = 0; // 0: none
    int64_t agent = 0;
    int64_t region = 0;
    int64_t priceTable = 0;
    int keyedBy = 0; // Tables::users
    int invoiced = 0;
};
struct Invoice {
    bool present = false;
    int64_t order = 0;
    int64_t company = 0;
    int64_t customer = 0;
    bool valid = false; // not cancelled ('C') nor refused ('R')
};
struct InvoiceItem {
    int64_t invoice = 0;
    int64_t product = 0;
    bool byUnit = false; // 'U': priced by quantity, else by weight
    double quantity = 0, weight = 0, unitPrice = 0;
    bool hasPrice = false;
};
struct OrderItem {
    int64_t priceTable = 0; // 0: the order's
    double rate = 0;
};
struct Title {
    bool present = false;
    int64_t invoice = 0;
    int64_t order = 0;
    double rate = 0;
    int64_t priceTable = 0;
    double quantity = 0, weight = 0;
};
struct Movement {
    int date = 0;
    int64_t order = 0;
    int64_t title = 0; // 0: none
    int64_t kind = 0;
    double base = 0, value = 0;
};
struct Team {
    std::string code, name;
};

// Every row of the tables the statement joins; the large ones by key.
struct Tables {
    std::vector<Order> orders;
    std::vector<Invoice> invoices;
    std::vector<InvoiceItem> invoiceItems;
    std::unordered_map<uint64_t, OrderItem> orderItems; // by order << 32 | product
    std::vector<Title> titles;
    std::vector<Movement> movements;
    std::unordered_map<int64_t, Team> teams;
    std::unordered_map<int64_t, std::string> agents; // name by code
    std::unordered_map<int64_t, int64_t> priceTables; // number by key
    std::unordered_map<int64_t, bool> credits; // commission kind: 'C' adds, the others take away
    std::unordered_set<int64_t> companies, customers, products, regions;
    std::unordered_map<std::string, std::unordered_map<int64_t, bool>>
        userTeams; // user: team -> sees the team's orders
    std::unordered_set<std::string> employees;
    std::unordered_map<std::string, int> users; // who keyed orders in: a number each
};

Tables read(sqlite3* db);

// One row of the detail: team code, agent, rate, price table.
using Key = std::tuple<std::string, int64_t, double, int64_t>;
struct Sums {
    double invoicedQuantity = 0, invoicedWeight = 0, invoicedValue = 0;
    double settledQuantity = 0, settledWeight = 0, settledValue = 0, commission = 0;
};

// The detail's rows for a user, a company and a period (yyyymmdd), all
// agents, no team filter.
std::map<Key, Sums> detail(const Tables& t, const std::string& user, int64_t company, int from, int to);

// SQLite stepping through the same rows, each column read and dropped:
// the engine's own scan of the tables involved. Returns the rows read.
int64_t scan(sqlite3* db);

} // namespace orvex::bench::ven111floor
