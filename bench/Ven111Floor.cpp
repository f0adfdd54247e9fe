/*
 * Loads a set of sales, invoice and finance tables from SQLite into memory, then computes one
 * user's invoiced and settled totals per team code, agent, rate and price table. Data goes one
 * way: read fills a Tables value through positional column reads, and detail works on that value
 * alone without touching the database. Rows keyed by number sit in vectors indexed by the key, the
 * rest in hash maps and sets, so a join becomes a look-up and a failed look-up drops the row as an
 * inner join would. scan steps the same statements without storing anything, which gives the cost
 * of SQLite alone.
 */
#include "Ven111Floor.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvex::bench::ven111floor {

namespace {

// Steps through every row of a plain SELECT, handing the statement to row.
template <typename Row>
void each(sqlite3* db, const char* sql, Row row)
{
    // The result code has to outlive the loop: leaving it means either SQLITE_DONE or an error,
    // and only the code tells a complete read from one cut short.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// SQLite returns 0 for a NULL number, so an absent foreign key arrives as 0, which detail treats
// as none for teams, titles and an order item's price table.
int64_t i64(sqlite3_stmt* s, int c) { return sqlite3_column_int64(s, c); }
double f64(sqlite3_stmt* s, int c) { return sqlite3_column_double(s, c); }
std::string text(sqlite3_stmt* s, int c)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    // Copied because SQLite's pointer lasts only until the statement is stepped or finalized. NULL
    // becomes an empty string.
    return p ? std::string(p, size_t(sqlite3_column_bytes(s, c))) : std::string();
}
// Packs both keys into one hash key: order 5, product 7 gives 5 * 2^32 + 7 = 21474836487. The pair
// is recoverable only while each key fits 32 bits; the cast keeps the product out of the order's
// half.
uint64_t orderItemKey(int64_t order, int64_t product) { return uint64_t(order) << 32 | uint32_t(product); }

// "YYYY-MM-DD..." as yyyymmdd; 0 for none.
int date(sqlite3_stmt* s, int c)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    if (!p || sqlite3_column_bytes(s, c) < 10)
        return 0;
    // Reads fixed positions and skips the separators at 4 and 7: "2024-03-15" gives 2024 * 10000 +
    // 3 * 100 + 15 = 20240315. Such numbers sort as dates do, so the period tests in detail are
    // plain integer comparisons.
    auto digits = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + (p[i] - '0');
        return n;
    };
    return digits(0, 4) * 10000 + digits(5, 2) * 100 + digits(8, 2);
}

// The element at key, grown to hold it.
template <typename T>
T& at(std::vector<T>& v, int64_t key)
{
    if (key < 0)
        throw std::runtime_error("negative key");
    // Growing at least twofold keeps ascending keys from resizing on each row: with 11 elements,
    // key 11 grows the vector to 22. Slots never assigned keep present = false, which is how gaps
    // are told from rows. A later resize invalidates the returned reference, so use it at once.
    if (size_t(key) >= v.size())
        v.resize(std::max(size_t(key) + 1, v.size() * 2));
    return v[size_t(key)];
}

// The callbacks in read fetch columns by position, so a change to the column order in any of these
// statements must be matched there. scan runs the same strings and follows by itself.
const char* const kOrders = "SELECT sequencial_pedido, codigo_empresa, id_equipe_venda, codigo_representante, "
                            "sequencial_regiao_venda, sequencial_tabela_preco, usuario_digitacao, data_faturamento "
                            "FROM orvex_ven__pedido";
const char* const kInvoices =
    "SELECT sequencial_nota_saida, sequencial_pedido, codigo_empresa, codigo_cliente, situacao "
    "FROM orvex_mat__nota_saida";
const char* const kInvoiceItems = "SELECT sequencial_nota_saida, sequencial_produto, tipo_unidade_medida, quantidade, "
                                  "peso, valor_unitario FROM orvex_ven__item_saida_produto";
const char* const kOrderItems =
    "SELECT sequencial_pedido, sequencial_produto, sequencial_tabela_preco, comissao FROM orvex_ven__item_pedido";
const char* const kTitles = "SELECT sequencial_titulo_receber, sequencial_nota_saida, sequencial_pedido, comissao, "
                            "sequencial_tabela_preco, quantidade, peso FROM orvex_fin__titulo_receber";
const char* const kMovements = "SELECT data, sequencial_pedido, sequencial_titulo_liberacao, "
                               "sequencial_especie_comissao, valor_base, valor FROM orvex_fin__conta_corrente_agente";
const char* const kTeams = "SELECT id_equipe_venda, codigo_equipe_venda, descricao FROM orvex_ven__equipe_venda";
const char* const kAgents = "SELECT codigo_representante, razao_social FROM orvex_fin__representante";
const char* const kPriceTables = "SELECT sequencial_tabela_preco, numero_tabela FROM orvex_ven__tabela_preco";
const char* const kKinds = "SELECT sequencial_especie_comissao, operacao FROM orvex_fin__especie_comissao";
const char* const kCompanies = "SELECT codigo_empresa FROM orvex_fis__empresa";
const char* const kCustomers = "SELECT codigo_cliente FROM orvex_fin__cliente";
const char* const kProducts = "SELECT sequencial_produto FROM orvex_ven__produto";
const char* const kRegions = "SELECT sequencial_regiao_venda FROM orvex_fin__regiao_venda";
const char* const kUserTeams =
    "SELECT username, id_equipe_venda, visualiza_pedido_equipe FROM orvex_ven__equipe_venda_usuario";
const char* const kEmployees = "SELECT username FROM orvex_rh__funcionario";

} // namespace

Tables read(sqlite3* db)
{
    Tables t;
    each(db, kOrders, [&](sqlite3_stmt* s) {
        // Users are numbered from 1 in order of first appearance; emplace leaves a known user's
        // number alone. Orders then hold an int instead of a string, and visible compares numbers.
        const auto user = t.users.emplace(text(s, 6), int(t.users.size()) + 1).first;
        at(t.orders, i64(s, 0)) =
            Order{true, i64(s, 1), i64(s, 2), i64(s, 3), i64(s, 4), i64(s, 5), user->second, date(s, 7)};
    });
    each(db, kInvoices, [&](sqlite3_stmt* s) {
        const auto* state = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
        // A NULL state counts as valid; only an exact "C" or "R" excludes the invoice.
        const bool valid = !state || (std::strcmp(state, "C") != 0 && std::strcmp(state, "R") != 0);
        at(t.invoices, i64(s, 0)) = Invoice{true, i64(s, 1), i64(s, 2), i64(s, 3), valid};
    });
    each(db, kInvoiceItems, [&](sqlite3_stmt* s) {
        const auto* unit = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        // A NULL price would read as 0, so the column type is recorded to tell no price from a
        // price of zero.
        t.invoiceItems.push_back({i64(s, 0), i64(s, 1), unit && std::strcmp(unit, "U") == 0, f64(s, 3), f64(s, 4),
                                  f64(s, 5), sqlite3_column_type(s, 5) != SQLITE_NULL});
    });
    // Only a size hint to save rehashing while the map fills; it relies on the invoice items
    // having been loaded just before.
    t.orderItems.reserve(t.invoiceItems.size());
    each(db, kOrderItems, [&](sqlite3_stmt* s) {
        // emplace keeps the first row of a repeated order and product, whereas the vectors filled
        // through at keep the last row of a repeated key.
        t.orderItems.emplace(orderItemKey(i64(s, 0), i64(s, 1)), OrderItem{i64(s, 2), f64(s, 3)});
    });
    each(db, kTitles, [&](sqlite3_stmt* s) {
        at(t.titles, i64(s, 0)) = Title{true, i64(s, 1), i64(s, 2), f64(s, 3), i64(s, 4), f64(s, 5), f64(s, 6)};
    });
    each(db, kMovements, [&](sqlite3_stmt* s) {
        t.movements.push_back({date(s, 0), i64(s, 1), i64(s, 2), i64(s, 3), f64(s, 4), f64(s, 5)});
    });
    each(db, kTeams, [&](sqlite3_stmt* s) { t.teams.emplace(i64(s, 0), Team{text(s, 1), text(s, 2)}); });
    each(db, kAgents, [&](sqlite3_stmt* s) { t.agents.emplace(i64(s, 0), text(s, 1)); });
    each(db, kPriceTables, [&](sqlite3_stmt* s) { t.priceTables.emplace(i64(s, 0), i64(s, 1)); });
    each(db, kKinds, [&](sqlite3_stmt* s) { t.credits.emplace(i64(s, 0), text(s, 1) == "C"); });
    each(db, kCompanies, [&](sqlite3_stmt* s) { t.companies.insert(i64(s, 0)); });
    each(db, kCustomers, [&](sqlite3_stmt* s) { t.customers.insert(i64(s, 0)); });
    each(db, kProducts, [&](sqlite3_stmt* s) { t.products.insert(i64(s, 0)); });
    each(db, kRegions, [&](sqlite3_stmt* s) { t.regions.insert(i64(s, 0)); });
    // Several rows per user build that user's inner map. Any flag other than 1, NULL included,
    // limits the user to orders they keyed in.
    each(db, kUserTeams, [&](sqlite3_stmt* s) { t.userTeams[text(s, 0)].emplace(i64(s, 1), i64(s, 2) == 1); });
    each(db, kEmployees, [&](sqlite3_stmt* s) { t.employees.insert(text(s, 0)); });
    return t;
}

int64_t scan(sqlite3* db)
{
    int64_t rows = 0;
    for (const char* sql : {kOrders, kInvoices, kInvoiceItems, kOrderItems, kTitles, kMovements, kTeams, kAgents,
                            kPriceTables, kKinds, kCompanies, kCustomers, kProducts, kRegions, kUserTeams, kEmployees})
        each(db, sql, [&](sqlite3_stmt* s) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Asking for the stored type first means each value is read in its own form, with
                // no conversion added to the time measured.
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    rows += sqlite3_column_int64(s, c) & 1;
                    break;
                case SQLITE_FLOAT:
                    rows += sqlite3_column_double(s, c) > 0;
                    break;
                case SQLITE_TEXT:
                    rows += sqlite3_column_bytes(s, c) & 1;
                    break;
                default:
                    break;
                }
            }
            rows += 1 << 20;
        });
    return rows >> 20;
}

std::map<Key, Sums> detail(const Tables& t, const std::string& user, int64_t company, int from, int to)
{
    std::map<Key, Sums> rows;
    const auto mine = t.userTeams.find(user);
    // The user must be an employee and belong to at least one team; otherwise the result is empty
    // rather than an error.
    if (!t.employees.count(user) || mine == t.userTeams.end())
        return rows;
    const auto keyed = t.users.find(user);
    // -1 matches no order, since read numbers users from 1. A user who keyed in nothing can still
    // see orders through whole-team rights.
    const int userNumber = keyed == t.users.end() ? -1 : keyed->second;
    // The order of a team of the user's that the user may see: whole team,
    // or keyed in by the user.
    auto visible = [&](const Order& o) {
        if (o.team == 0)
            return false;
        const auto team = mine->second.find(o.team);
        // The last test also protects the later t.teams.at calls, which would throw for a team
        // that isn't loaded.
        return team != mine->second.end() && (team->second || o.keyedBy == userNumber) && t.teams.count(o.team);
    };
    auto find = [](const auto& map, const auto& key) {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    };
    auto row = [](const auto& rows, int64_t key) {
        // Negative keys, keys past the end and unfilled gaps all give null, so callers need a
        // single test.
        return key >= 0 && size_t(key) < rows.size() && rows[size_t(key)].present ? &rows[size_t(key)] : nullptr;
    };

    // Invoiced: every item of a valid invoice of an order of the company
    // invoiced in the period, priced by its order item.
    for (const InvoiceItem& item : t.invoiceItems) {
        const Invoice* invoice = row(t.invoices, item.invoice);
        // The invoice's own company only has to exist; the company asked for is compared with the
        // order's.
        if (!invoice || !invoice->valid || !t.companies.count(invoice->company) || !t.customers.count(invoice->customer)
            || !t.products.count(item.product))
            continue;
        const Order* order = row(t.orders, invoice->order);
        if (!order || order->company != company || order->invoiced == 0 || order->invoiced < from
            || order->invoiced > to || !visible(*order) || !t.regions.count(order->region)
            || !t.agents.count(order->agent))
            continue;
        const OrderItem* orderItem = find(t.orderItems, orderItemKey(invoice->order, item.product));
        if (!orderItem)
            continue;
        // An order item with table 0 falls back on the order's: item 0 and order 12 give 12. The
        // resulting table must exist and becomes part of the row's key.
        const int64_t table = orderItem->priceTable ? orderItem->priceTable : order->priceTable;
        if (!t.priceTables.count(table))
            continue;
        // Indexing creates a zeroed row at first use. Teams sharing a code merge, and rates group
        // only when the doubles are equal.
        Sums& sums = rows[Key{t.teams.at(order->team).code, order->agent, orderItem->rate, table}];
        sums.invoicedQuantity += item.quantity;
        sums.invoicedWeight += item.weight;
        // With quantity 10, weight 250 and price 3, the value is 30 by unit and 750 by weight. An
        // item without a price still adds its quantity and weight.
        if (item.hasPrice)
            sums.invoicedValue += (item.byUnit ? item.quantity : item.weight) * item.unitPrice;
    }

    // Settled: the movements of the period that release a title of a valid
    // invoice of the company's order, summed per order and title figures
    // (whose quantity and weight count once per such group).
    using Group = std::tuple<std::string, int64_t, double, int64_t, int64_t, double, double>;
    std::map<Group, std::pair<double, double>> settled;
    for (const Movement& m : t.movements) {
        // The period applies here to the movement's date, not to the order's invoicing date as in
        // the first part.
        if (m.date < from || m.date > to || m.title == 0)
            continue;
        const Title* title = row(t.titles, m.title);
        if (!title || title->order != m.order)
            continue;
        const Invoice* invoice = row(t.invoices, title->invoice);
        const Order* order = row(t.orders, title->order);
        const auto credit = t.credits.find(m.kind);
        if (!invoice || !invoice->valid || !order || order->company != company || !visible(*order)
            || !t.agents.count(order->agent) || credit == t.credits.end() || !t.priceTables.count(title->priceTable))
            continue;
        // Two credits of 40 and 60 on one title of quantity 100 land in one group: value 100,
        // quantity still 100. Adding the quantity per movement would give 200.
        auto& [base, value] = settled[Group{t.teams.at(order->team).code, order->agent, title->rate, title->order,
                                            title->priceTable, title->quantity, title->weight}];
        // Kinds that aren't credits are subtracted: a credit of 50 and another kind of 20 leave
        // 30.
        base += credit->second ? m.base : -m.base;
        value += credit->second ? m.value : -m.value;
    }
    for (const auto& [group, sums] : settled) {
        const auto& [team, agent, rate, order, table, quantity, weight] = group;
        // Order, quantity and weight leave the key here, so several groups can add up in one row.
        // It may be a row the invoiced part made; a new one keeps its invoiced sums at zero.
        Sums& row = rows[Key{team, agent, rate, table}];
        row.settledQuantity += quantity;
        row.settledWeight += weight;
        row.settledValue += sums.first;
        row.commission += sums.second;
    }
    return rows;
}

} // namespace orvex::bench::ven111floor
