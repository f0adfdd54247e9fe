/*
 * Fills a SQLite host database with seeded, invented business data: companies, teams, agents,
 * customers, products, orders, invoices, receivable titles and commission movements. Writing to a
 * path opens a pending file and hands it to the filling function, which creates the tables, runs a
 * Generator inside one transaction and adds the indexes afterwards. The Generator's steps share
 * one random sequence and pass results on through its fields, so their order decides both whether
 * a lookup finds its data and which data a seed yields.
 */
#include "host/demo/DemoData.h"

#include "host/db/HostSchema.h"
#include "host/demo/Bitmap.h"
#include "platform/files/OutputFile.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvex::host {

namespace {

// Deterministic on every platform (the standard distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : state_(seed ^ 0x9E3779B97F4A7C15ull)
    {
    }
    // One step of SplitMix64: the state moves on by a fixed odd constant and the output is a
    // scrambled copy of it. The unsigned arithmetic is meant to wrap. An additional or missing
    // call anywhere shifts every value drawn after it.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [lo, hi].
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    // The top 53 bits fill a double's mantissa exactly and are scaled by 2^-53, so the result lies
    // in [0, 1) and never reaches 1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Takes one draw whatever p is; p = 0 is never true and p = 1 always is.
    bool chance(double p) { return uniform() < p; }
    // items must not be empty: the range would then be 0 to -1 and the modulus zero.
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[size_t(range(0, int(items.size()) - 1))];
    }

private:
    std::uint64_t state_;
};

// Rounds to cents, halves away from zero: 45.612 becomes 45.61.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// A prepared INSERT, finalized on every path.
class Insert {
public:
    Insert(sqlite3* db, const char* sql)
        : db_(db)
    {
        check(db, sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), sql);
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // The fold over the comma operator binds from left to right, so the arguments must stand in
    // the order of the placeholders, numbered from 1. There must be as many as placeholders:
    // sqlite3_reset keeps old bindings, and a parameter left out would repeat the value of the
    // previous row.
    template <typename... Args>
    void run(const Args&... args)
    {
        int index = 1;
        (bind(index++, args), ...);
        const int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE)
            check(db_, rc, sqlite3_sql(stmt_));
    }

private:
    void bind(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void bind(int i, const char* v) { sqlite3_bind_text(stmt_, i, v, -1, SQLITE_TRANSIENT); }
    void bind(int i, const QString& v)
    {
        // The UTF-8 copy dies when this function returns, before the statement is stepped;
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray& blob)
    {
        // A null array is stored as NULL, an empty but non-null one as a blob of length zero. A
        // company without a logo relies on this difference.
        if (blob.isNull())
            sqlite3_bind_null(stmt_, i);
        else
            sqlite3_bind_blob(stmt_, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    }
    // A bare std::nullopt needs its own overload, since the template below cannot deduce T from
    // it.
    void bind(int i, std::nullopt_t) { sqlite3_bind_null(stmt_, i); }
    // A filled optional goes on to the overload for its content; an empty one becomes NULL.
    template <typename T>
    void bind(int i, const std::optional<T>& v)
    {
        if (v)
            bind(i, *v);
        else
            sqlite3_bind_null(stmt_, i);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Dates in the engine's storage form, by day of the demo calendar.
const QDate kFirstDay(2024, 1, 2);
const QDate kLastDay(2024, 12, 31);

// Holds every date text ready made, so that rows refer to days by number and no date is formatted
// per row. Day 0 is kFirstDay, kept at index 60.
class Calendar {
public:
    Calendar()
    {
        // The margins cover what the generator asks for: orders start at day -3, and the latest
        // reversal can fall on day 457 (invoice 364, due 28 later, paid 25 after that, reversed 40
        // later). The list ends at day 484; later days would all get its last date.
        for (QDate d = kFirstDay.addDays(-60); d <= kLastDay.addDays(120); d = d.addDays(1))
            texts_.push_back(d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    }
    // day: days after kFirstDay (may be negative, down to -60).
    const QString& text(int day) const { return texts_[size_t(std::clamp(day + 60, 0, int(texts_.size()) - 1))]; }
    // 364 for the present period: 2024 is a leap year and day 0 is 2 January.
    static int lastInvoiceDay() { return int(kFirstDay.daysTo(kLastDay)); }

private:
    std::vector<QString> texts_;
};

struct Company {
    int code;
    const char* name;
    const char* fantasy;
    const char* cnpj;
    const char* uf;
    const char* city;
    unsigned colour; // 0: no logo
    int weight; // share of the orders, percent
    // Written as it stands to orvex_ven__parametros; of the companies below, only company 2 has 1
    // here.
    int filtroDigitacao;
};

// The weights add up to 100, which pickCompany() relies on: it rolls 1 to 100 and would give any
// shortfall to the first company.
constexpr Company kCompanies[] = {
    {1, "Frigorífico Orvex Ltda.", "Orvex Carnes", "12.345.678/0001-90", "SP", "Presidente Prudente", 0x8B1A1A, 45, 0},
    {2, "Orvex Distribuição de Alimentos S.A.", "Orvex Distribuição", "12.345.678/0002-71", "PR", "Londrina", 0x1A4B8B,
     25, 1},
    {3, "Orvex Carnes do Cerrado Ltda.", "Orvex Cerrado", "12.345.678/0003-52", "GO", "Goiânia", 0, 10, 0},
    {105, "Orvex Comércio e Logística Ltda.", "Orvex Logística", "12.345.678/0004-33", "SC", "Itajaí", 0x1A6B3A, 20, 0},
};

// id is the key that members, users and orders refer to, while code is a separate text: the team
// with id 4 has code "12".
struct Team {
    int id;
    int company;
    const char* code;
    const char* description;
};

// Every company needs at least one team, because orders() picks from the company's list and pick()
// cannot take an empty one. The ids run from 1 without gaps, and orders() derives the sales region
// from them.
constexpr Team kTeams[] = {
    {1, 1, "1", "Grande São Paulo"},         {2, 1, "2", "Interior Paulista"}, {3, 1, "7", "Varejo Autosserviço"},
    {4, 1, "12", "Food Service São Paulo"},  {5, 2, "3", "Norte do Paraná"},   {6, 2, "30", "Curitiba e Litoral"},
    {7, 3, "5", "Goiás e Distrito Federal"}, {8, 105, "40", "Vale do Itajaí"}, {9, 105, "41", "Oeste Catarinense"},
};

// Database users. teams: (team id, sees the whole team's orders).
struct User {
    const char* username;
    const char* name;
    std::vector<int> companies;
    std::vector<std::pair<int, int>> teams;
    int agent; // the agent this user is (0: none)
};

// JOAO is tied to agent 7, and agents() gives that agent the same full name, so a change to one
// must be made to the other.
const std::vector<User>& users()
{
    static const std::vector<User> list = {
        {"ORVEX",
         "Administrador do Sistema",
         {1, 2, 3, 105},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}},
         0},
        {"MARCIA", "Márcia Conceição Prado", {1, 2, 105}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 0},
        {"JOAO", "João Araújo Lemos", {1}, {{1, 0}, {4, 0}}, 7},
        {"LUCIA", "Lúcia Gonçalves Ribeiro", {2, 3}, {{5, 1}, {6, 1}, {7, 1}}, 0},
        {"ANDRE", "André Câmara Sousa", {105}, {{8, 1}, {9, 0}}, 0},
        {"FATURAMENTO", "Setor de Faturamento", {1, 2, 3, 105}, {}, 0},
    };
    return list;
}

// Who keys in the orders of a company's teams (besides the agent-users).
const char* orderClerk(int company, Rng& rng)
{
    // Four orders in ten go to the common billing user; the others go to the company's own clerk,
    // where companies 2 and 3 share one and the default stands for 105.
    const bool desk = rng.chance(0.4);
    if (desk)
        return "FATURAMENTO";
    switch (company) {
    case 1:
        return "MARCIA";
    case 2:
    case 3:
        return "LUCIA";
    default:
        return "ANDRE";
    }
}

// byUnit decides what price is multiplied by: the quantity for goods sold by the unit, the weight
// for the others.
struct Product {
    const char* code;
    const char* description;
    bool byUnit;
    double price; // per unit or per kg
    // Read only for products sold by the unit, hence 0 for the others.
    double unitWeight; // kg per unit
};

// The position gives the product id: index 0 is product 1, both where catalogue() writes the row
// and where orders() refers to it.
constexpr Product kProducts[] = {
    {"10001", "Picanha bovina resfriada", false, 69.90, 0},
    {"10002", "Alcatra bovina resfriada", false, 42.50, 0},
    {"10003", "Contrafilé bovino", false, 44.90, 0},
    {"10004", "Coxão mole bovino", false, 36.80, 0},
    {"10005", "Fraldinha bovina", false, 38.40, 0},
    {"10006", "Maminha bovina", false, 41.20, 0},
    {"10007", "Cupim bovino", false, 33.70, 0},
    {"10008", "Acém bovino", false, 27.90, 0},
    {"10009", "Músculo bovino", false, 26.50, 0},
    {"10010", "Fígado bovino", false, 14.90, 0},
    {"10011", "Costela bovina janela", false, 24.60, 0},
    {"20001", "Lombo suíno", false, 22.80, 0},
    {"20002", "Pernil suíno com osso", false, 17.40, 0},
    {"20003", "Bisteca suína", false, 19.90, 0},
    {"20004", "Costelinha suína", false, 23.50, 0},
    {"20005", "Bacon em manta", false, 29.90, 0},
    {"30001", "Peito de frango congelado", false, 15.90, 0},
    {"30002", "Coxa e sobrecoxa de frango", false, 11.40, 0},
    {"30003", "Asa de frango", false, 16.30, 0},
    {"40001", "Linguiça toscana pct 5 kg", true, 84.50, 5.0},
    {"40002", "Linguiça calabresa defumada pct 2,5 kg", true, 52.90, 2.5},
    {"40003", "Salsicha hot dog cx 3 kg", true, 38.70, 3.0},
    {"40004", "Mortadela bologna peça 5 kg", true, 71.80, 5.0},
    {"40005", "Presunto cozido peça 3,5 kg", true, 98.40, 3.5},
    {"40006", "Salame italiano 400 g", true, 27.90, 0.4},
    {"40007", "Hambúrguer bovino cx 36 un", true, 64.20, 2.9},
    {"40008", "Almôndega bovina congelada cx 2 kg", true, 46.30, 2.0},
    {"40009", "Kafta bovina cx 1,5 kg", true, 49.80, 1.5},
    {"40010", "Charque traseiro 1 kg", true, 39.90, 1.0},
    {"40011", "Carne moída congelada 1 kg", true, 24.90, 1.0},
};
// Must stay at 7 or more, since an order takes up to 7 different products.
constexpr int kProductCount = int(std::size(kProducts));

// factor scales the product's list price. weight is relative to the other tables of the same
// company, so a company that lacks some tables needs no weights of its own.
struct PriceTable {
    int number;
    const char* description;
    double factor;
    int weight;
};

// catalogue() keeps pointers to these entries, which is sound because the array lives as long as
// the program.
constexpr PriceTable kPriceTables[] = {
    {10, "Tabela varejo", 1.00, 50},
    {20, "Tabela atacado", 0.93, 25},
    {30, "Tabela food service", 1.06, 15},
    {40, "Tabela promocional", 0.88, 10},
};

constexpr const char* kRegions[] = {
    "Grande São Paulo", "Interior de São Paulo", "Norte do Paraná",         "Curitiba e Região Metropolitana", "Goiás",
    "Distrito Federal", "Vale do Itajaí",        "Oeste de Santa Catarina",
};

const std::vector<QString> kFirstNames = {
    QStringLiteral("João"),    QStringLiteral("José"),    QStringLiteral("Antônio"),   QStringLiteral("Sérgio"),
    QStringLiteral("Cláudio"), QStringLiteral("Fábio"),   QStringLiteral("Márcio"),    QStringLiteral("Luís"),
    QStringLiteral("Otávio"),  QStringLiteral("Estêvão"), QStringLiteral("Conceição"), QStringLiteral("Cecília"),
    QStringLiteral("Lúcia"),   QStringLiteral("Mônica"),  QStringLiteral("Patrícia"),  QStringLiteral("Glória"),
    QStringLiteral("Inês"),    QStringLiteral("Vitória"), QStringLiteral("Sebastião"), QStringLiteral("Flávia"),
};

const std::vector<QString> kSurnames = {
    QStringLiteral("Araújo"),    QStringLiteral("Gonçalves"), QStringLiteral("Conceição"), QStringLiteral("Magalhães"),
    QStringLiteral("Simões"),    QStringLiteral("Falcão"),    QStringLiteral("Brandão"),   QStringLiteral("Assunção"),
    QStringLiteral("Guimarães"), QStringLiteral("Peçanha"),   QStringLiteral("Sá"),        QStringLiteral("Câmara"),
    QStringLiteral("Galvão"),    QStringLiteral("Romão"),     QStringLiteral("Loureiro"),  QStringLiteral("Moraes"),
    QStringLiteral("Queiroz"),   QStringLiteral("Teixeira"),  QStringLiteral("Nóbrega"),   QStringLiteral("Jordão"),
};

const std::vector<QString> kShopKinds = {
    QStringLiteral("Supermercado"),   QStringLiteral("Açougue"),
    QStringLiteral("Casa de Carnes"), QStringLiteral("Churrascaria"),
    QStringLiteral("Restaurante"),    QStringLiteral("Mercearia"),
    QStringLiteral("Empório"),        QStringLiteral("Padaria e Confeitaria"),
    QStringLiteral("Hotel"),          QStringLiteral("Atacadão"),
    QStringLiteral("Lanchonete"),     QStringLiteral("Cantina"),
};

const std::vector<QString> kShopNames = {
    QStringLiteral("São José"),      QStringLiteral("Bom Preço"),     QStringLiteral("Três Corações"),
    QStringLiteral("da Família"),    QStringLiteral("Aparecida"),     QStringLiteral("Estrela do Sul"),
    QStringLiteral("Boa Vista"),     QStringLiteral("Pão de Ouro"),   QStringLiteral("Serrano"),
    QStringLiteral("do Vale"),       QStringLiteral("Paraíso"),       QStringLiteral("Guaraní"),
    QStringLiteral("Ipê Amarelo"),   QStringLiteral("Jequitibá"),     QStringLiteral("São João"),
    QStringLiteral("Irmãos Simões"), QStringLiteral("Fogão a Lenha"), QStringLiteral("Gaúcho"),
};

constexpr const char* kCities[][2] = {
    {"São Paulo", "SP"}, {"Presidente Prudente", "SP"},
    {"Marília", "SP"},   {"Londrina", "PR"},
    {"Maringá", "PR"},   {"Curitiba", "PR"},
    {"Goiânia", "GO"},   {"Anápolis", "GO"},
    {"Brasília", "DF"},  {"Itajaí", "SC"},
    {"Blumenau", "SC"},  {"Chapecó", "SC"},
};

// An agent's usual rate is the entry at his code modulo 7, so agent 7 has 1.0 and agent 1 has 1.5.
// orders() also draws an index from 0 to 6 directly and must follow if the length changes.
constexpr std::array<double, 7> kRates = {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0};

// What orders() leaves for movements() about each title, so that the commissions need no query.
// dueDay is a day number of the Calendar, not a date.
struct TitleInfo {
    qint64 id;
    qint64 order;
    int agent;
    double rate;
    double value;
    int dueDay;
    bool returned; // invoice refused by the customer
    QString number;
};

class Generator {
public:
    Generator(sqlite3* db, const DemoDataOptions& options)
        : db_(db)
        , rng_(options.seed)
        , options_(options)
    {
    }

    // Later steps read what earlier ones leave behind: orders() needs the members and rates from
    // agents(), the customer count and the price tables, and movements() needs the titles. Moving
    // a step that draws random numbers also changes the data of every step after it.
    DemoDataSummary run()
    {
        companies();
        staffAndTeams();
        agents();
        customers();
        catalogue();
        orders();
        movements();
        postings();
        return summary_;
    }

private:
    // Agents, users and customers share this one sequence of ids, which starts at 1.
    qint64 newEntity(const QString& name, const char* kind, const QString& document)
    {
        const qint64 id = ++lastEntity_;
        entity_.run(id, name, document, kind);
        return id;
    }

    void companies()
    {
        Insert empresa(db_, "INSERT INTO orvex_fis__empresa VALUES (?,?,?,?,?,?,?)");
        Insert parametros(db_, "INSERT INTO orvex_ven__parametros VALUES (?,?)");
        for (const Company& c : kCompanies) {
            QByteArray logo;
            // Colour 0 leaves the array null, so the logo column gets NULL.
            if (c.colour)
                logo = makeLogoBitmap(180, 48, c.colour, QStringLiteral("ORVEX %1").arg(c.code));
            empresa.run(c.code, c.name, c.fantasy, c.cnpj, c.uf, c.city, logo);
            parametros.run(c.code, c.filtroDigitacao);
            ++summary_.companies;
        }
        Insert region(db_, "INSERT INTO orvex_fin__regiao_venda VALUES (?,?)");
        int id = 0;
        for (const char* name : kRegions)
            region.run(++id, name);
        // movements() books with these ids as plain literals: 1 for a payment, 2 for a reversal, 3
        // for returned goods and 4 for a bonus.
        Insert especie(db_, "INSERT INTO orvex_fin__especie_comissao VALUES (?,?,?)");
        especie.run(1, "Comissão sobre recebimento", "C");
        especie.run(2, "Estorno de comissão", "D");
        especie.run(3, "Comissão sobre devolução de mercadoria", "D");
        especie.run(4, "Bônus de campanha", "C");
    }

    // Writes the teams only. The staff rows are written in agents(), because a user who is an
    // agent takes over the entity created there.
    void staffAndTeams()
    {
        Insert team(db_, "INSERT INTO orvex_ven__equipe_venda VALUES (?,?,?,?)");
        for (const Team& t : kTeams) {
            team.run(t.id, t.company, t.code, t.description);
            ++summary_.teams;
        }
    }

    void agents()
    {
        // Grows with the square root of the scale: 24 agents at scale 1, 48 at scale 4. The lower
        // bound of 12 exceeds the number of teams, so each team gets a member and orders() always
        // finds an agent; it also makes sure that agent 7 exists.
        const int count = std::clamp(int(std::lround(24.0 * std::sqrt(options_.scale))), 12, 600);
        Insert agent(db_, "INSERT INTO orvex_fin__representante VALUES (?,?,?,?)");
        Insert member(db_, "INSERT OR IGNORE INTO orvex_ven__equipe_venda_membro VALUES (?,?)");
        const int teamCount = int(std::size(kTeams));
        for (int code = 1; code <= count; ++code) {
            QString name;
            if (code == 7)
                name = QStringLiteral("João Araújo Lemos");
            else
                name = rng_.pick(kFirstNames) + QLatin1Char(' ') + rng_.pick(kSurnames) + QLatin1Char(' ')
                    + rng_.pick(kSurnames);
            // Every fourth agent is a natural person under his own name; the others get a company
            // name built from it.
            const bool person = code % 4 == 0;
            const QString corporate = person ? name : name + QStringLiteral(" Representações Comerciais Ltda.");
            const qint64 entity = newEntity(corporate, person ? "F" : "J", QString());
            agent.run(code, entity, corporate, name);
            agentEntity_[code] = entity;
            agentRate_[code] = kRates[size_t(code) % kRates.size()];
            // Homes go round the teams in turn: agent 1 gets team 1, agent 9 team 9, agent 10 team
            // 1 again.
            const int home = kTeams[(code - 1) % teamCount].id;
            member.run(home, code);
            teamMembers_[home].push_back(code);
            // Every fifth agent joins a second team, four places further on in kTeams: agent 5 has
            // home team 5 and also team 9. With nine teams the two always differ; the check below
            // matters only for a team count that divides 4.
            if (code % 5 == 0) {
                const int other = kTeams[(code + 3) % teamCount].id;
                member.run(other, code);
                if (other != home)
                    teamMembers_[other].push_back(code);
            }
            ++summary_.agents;
        }
        // João, agent 7, sells for teams 1 and 12 (ids 1 and 4).
        for (int teamId : {1, 4}) {
            // These come on top of his home from the loop above, team 7, so he can also receive
            // orders of company 3.
            member.run(teamId, 7);
            // The list is searched first because INSERT OR IGNORE guards only the table; a second
            // entry here would double his chance of being picked.
            auto& list = teamMembers_[teamId];
            if (std::find(list.begin(), list.end(), 7) == list.end())
                list.push_back(7);
        }

        Insert staff(db_, "INSERT INTO orvex_rh__funcionario VALUES (?,?,?,?)");
        Insert teamUser(db_, "INSERT INTO orvex_ven__equipe_venda_usuario VALUES (?,?,?,?)");
        Insert access(db_, "INSERT INTO orvex__usuario_empresa VALUES (?,?)");
        int matricula = 1000;
        for (const User& u : users()) {
            // An agent-user shares the entity of his agent instead of getting a second one. The
            // lookup would quietly yield 0 for an agent code that does not exist, so User::agent
            // must name one created above.
            std::optional<qint64> entity;
            if (u.agent)
                entity = agentEntity_[u.agent];
            else
                entity = newEntity(QString::fromUtf8(u.name), "F", QString());
            staff.run(++matricula, u.username, u.name, entity);
            for (const auto& [teamId, whole] : u.teams)
                teamUser.run(teamId, u.username, whole, entity);
            for (int company : u.companies)
                access.run(u.username, company);
            ++summary_.users;
        }
    }

    void customers()
    {
        // 60 customers at scale 1, and never fewer than 10.
        customerCount_ = std::max(10, int(std::lround(60.0 * options_.scale)));
        Insert customer(db_, "INSERT INTO orvex_fin__cliente VALUES (?,?,?,?,?)");
        for (int code = 1; code <= customerCount_; ++code) {
            QString name = rng_.pick(kShopKinds) + QLatin1Char(' ') + rng_.pick(kShopNames);
            // 12 kinds by 18 names give 216 combinations; from a quarter of that, code 55 on, the
            // code is added so that repeated names can still be told apart.
            if (code > int(kShopKinds.size() * kShopNames.size()) / 4)
                name += QStringLiteral(" - Loja %1").arg(code);
            name += QStringLiteral(" Ltda.");
            const auto& city = kCities[size_t(rng_.range(0, int(std::size(kCities)) - 1))];
            // All groups of digits are drawn at random; the last two are not computed from the
            // others.
            const QString cnpj = QStringLiteral("%1.%2.%3/0001-%4")
                                     .arg(rng_.range(10, 99))
                                     .arg(rng_.range(100, 999))
                                     .arg(rng_.range(100, 999))
                                     .arg(rng_.range(10, 99));
            const qint64 entity = newEntity(name, "J", cnpj);
            customer.run(code, entity, name, city[0], city[1]);
            ++summary_.customers;
        }
    }

    void catalogue()
    {
        Insert product(db_, "INSERT INTO orvex_ven__produto VALUES (?,?,?,?)");
        int id = 0;
        for (const Product& p : kProducts) {
            product.run(++id, p.code, p.description, p.byUnit ? "U" : "KG");
            ++summary_.products;
        }
        Insert table(db_, "INSERT INTO orvex_ven__tabela_preco VALUES (?,?,?,?)");
        // Runs on across the companies: company 1 has tables 1 to 4, company 2 has 5 to 8, company
        // 3 has 9 and 10, and company 105 has 11 to 14. Orders refer to this number, not to the
        // table's own, which repeats in each company.
        int seq = 0;
        for (const Company& c : kCompanies) {
            for (const PriceTable& t : kPriceTables) {
                if (c.code == 3 && t.number > 20)
                    continue; // the smallest company sells on two tables only
                table.run(++seq, c.code, t.number,
                          QStringLiteral("%1 - %2").arg(QString::fromUtf8(t.description), QString::fromUtf8(c.uf)));
                tables_[c.code].push_back({seq, &t});
                ++summary_.priceTables;
            }
        }
    }

    // Subtracts the weights from the roll until it is used up: a roll of 50 leaves 5 after company
    // 1 (45) and falls to company 2. The last return is reached only if the weights add up to less
    // than 100.
    int pickCompany()
    {
        int roll = rng_.range(1, 100);
        for (const Company& c : kCompanies) {
            roll -= c.weight;
            if (roll <= 0)
                return c.code;
        }
        return kCompanies[0].code;
    }

    // The same method as pickCompany(), but the roll goes up to the sum of this company's weights.
    // Company 3 has only 50 and 25, so it rolls 1 to 75 and 51 gives table 20. The company must
    // already have its tables from catalogue().
    std::pair<int, const PriceTable*> pickTable(int company)
    {
        const auto& list = tables_[company];
        int total = 0;
        for (const auto& entry : list)
            total += entry.second->weight;
        int roll = rng_.range(1, total);
        for (const auto& entry : list) {
            roll -= entry.second->weight;
            if (roll <= 0)
                return entry;
        }
        return list.front();
    }

    void orders()
    {
        // At least one invoice item, however small the scale.
        const qint64 target = std::max<qint64>(1, std::llround(kDemoItemsPerScale * options_.scale));
        Insert order(db_, "INSERT INTO orvex_ven__pedido VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        Insert orderItem(db_, "INSERT INTO orvex_ven__item_pedido VALUES (?,?,?,?,?,?,?,?)");
        Insert invoice(db_, "INSERT INTO orvex_mat__nota_saida VALUES (?,?,?,?,?,?,?)");
        Insert invoiceItem(db_, "INSERT INTO orvex_ven__item_saida_produto VALUES (?,?,?,?,?,?,?)");
        Insert title(db_, "INSERT INTO orvex_fin__titulo_receber VALUES (?,?,?,?,?,?,?,?,?,?)");

        // Counted per company, so each company's orders start at 50001 and its invoices at 100001;
        // a number identifies a row only together with the company.
        std::map<int, int> orderNumber, invoiceNumber;
        std::map<int, std::vector<int>> teamsOf;
        for (const Team& t : kTeams)
            teamsOf[t.company].push_back(t.id);
        const int lastDay = Calendar::lastInvoiceDay();
        // Stays a permutation of all products throughout the loop; each order reshuffles its
        // front, so it need not be reset.
        std::array<int, kProductCount> productOrder{};
        for (int i = 0; i < kProductCount; ++i)
            productOrder[size_t(i)] = i;

        qint64 itemId = 0, invoiceItemId = 0, titleId = 0;
        // Runs until the invoice items, not the orders, reach the target. Orders that stay without
        // an invoice add nothing to it and simply cause more rounds.
        while (summary_.invoiceItems < target) {
            const qint64 orderId = ++summary_.orders;
            const int company = pickCompany();
            // One order in fifty is stored without a team. A team is still drawn for it below,
            // because the agent and the region depend on one.
            std::optional<int> team;
            if (!rng_.chance(0.02))
                team = rng_.pick(teamsOf[company]);
            const int agentTeam = team ? *team : rng_.pick(teamsOf[company]);
            const int agent = rng_.pick(teamMembers_[agentTeam]);
            const int customer = rng_.range(1, customerCount_);
            const auto [tableSeq, table] = pickTable(company);
            // The 0.7 draw is taken for agent 7 only, and orderClerk() draws only when JOAO is not
            // chosen.
            const char* clerk = agent == 7 && rng_.chance(0.7) ? "JOAO" : orderClerk(company, rng_);
            // Orders run from day -3 to day 361 and are invoiced up to 3 days later, or on day 0
            // if that would fall before it, so every invoice lies within the demo period. Three
            // orders in a hundred are never invoiced and get no invoice date.
            const int orderDay = rng_.range(-3, lastDay - 3);
            std::optional<int> invoiceDay;
            if (!rng_.chance(0.03))
                invoiceDay = std::min(lastDay, std::max(0, orderDay + rng_.range(0, 3)));
            // The region follows the team's id. There is one region fewer than teams, so team 9
            // shares region 8.
            const int region = std::clamp(agentTeam, 1, int(std::size(kRegions)));
            // The third value changes with every sixth order across all companies: orders 1 to 5
            // have 8000, orders 6 to 11 have 8001.
            order.run(orderId, 50000 + ++orderNumber[company], qint64(8000 + orderId / 6), company, agent, customer,
                      team, region, tableSeq, clerk, calendar_.text(orderDay),
                      invoiceDay ? std::optional<QString>(calendar_.text(*invoiceDay)) : std::nullopt);

            // Items: distinct products; the scale counts invoice items.
            int count = rng_.range(1, 7);
            // Cuts the last invoice to what is still missing, so the total meets the target
            // exactly. At least one item remains, as the loop runs only while some are missing.
            if (invoiceDay)
                count = int(std::min<qint64>(count, target - summary_.invoiceItems));
            // The first steps of a Fisher-Yates shuffle: each position swaps with itself or a
            // later one, so the first count entries are distinct without any search.
            for (int i = 0; i < count; ++i)
                std::swap(productOrder[size_t(i)], productOrder[size_t(rng_.range(i, kProductCount - 1))]);
            // Carries each order item over to its invoice item, so that both show the same
            // quantity, weight and rate. tableSeq is the table that really applied: the item's own
            // or else the order's.
            struct Line {
                int product;
                double quantity, weight, price;
                std::optional<double> invoicedPrice;
                double rate;
                int tableSeq;
            };
            std::vector<Line> lines;
            for (int i = 0; i < count; ++i) {
                const int p = productOrder[size_t(i)];
                const Product& product = kProducts[p];
                std::optional<int> ownTable;
                const PriceTable* priceTable = table;
                // A quarter of the items name a table of their own, which may turn out to be the
                // order's again. The others store NULL and are priced from the order's table.
                if (rng_.chance(0.25)) {
                    const auto other = pickTable(company);
                    ownTable = other.first;
                    priceTable = other.second;
                }
                // Four items in five carry the agent's usual rate; the others draw from all the
                // rates, so one invoice can hold several.
                const double rate = rng_.chance(0.8) ? agentRate_[agent] : kRates[size_t(rng_.range(0, 6))];
                double quantity, weight;
                if (product.byUnit) {
                    quantity = rng_.range(1, 40);
                    weight = round2(quantity * product.unitWeight);
                } else {
                    // Goods sold by weight get the weight first and a quantity derived from it,
                    // one for each 18 kg begun: 100 kg give 6.
                    weight = round2(rng_.between(5.0, 400.0));
                    quantity = std::ceil(weight / 18.0);
                }
                // List price times table factor, varied by up to 3 percent: 69.90 on table 20
                // (0.93) gives 65.01 before the variation.
                const double price = round2(product.price * priceTable->factor * rng_.between(0.97, 1.03));
                orderItem.run(++itemId, orderId, p + 1, ownTable, rate, quantity, weight, price);
                // In about one item of 200 the invoice lacks the price although the order has it.
                lines.push_back({p, quantity, weight, price,
                                 rng_.chance(0.005) ? std::nullopt : std::optional<double>(price), rate,
                                 ownTable ? *ownTable : tableSeq});
            }
            summary_.orderItems += count;
            if (!invoiceDay)
                continue;

            // The invoice, its items and its receivable titles.
            const qint64 invoiceId = ++summary_.invoices;
            // 1 to 4 is cancelled, 5 to 7 returned and the rest regular, so 4, 3 and 93 percent.
            const int roll = rng_.range(1, 100);
            const char* situation = roll <= 4 ? "C" : roll <= 7 ? "R" : "E";
            const int number = 100000 + ++invoiceNumber[company];
            invoice.run(invoiceId, number, company, orderId, customer, situation, calendar_.text(*invoiceDay));
            // One title is issued per pair of rate and price table. Comparing doubles as keys
            // works here because each rate is an unchanged copy of a kRates entry.
            std::map<std::pair<double, int>, std::array<double, 3>> groups; // value, quantity, weight
            for (const Line& line : lines) {
                const Product& product = kProducts[line.product];
                invoiceItem.run(++invoiceItemId, invoiceId, line.product + 1, product.byUnit ? "U" : "KG",
                                line.quantity, line.weight, line.invoicedPrice);
                auto& group = groups[{line.rate, line.tableSeq}];
                // A missing price counts as 0, so a title can have the value 0; movements() passes
                // over such titles.
                group[0] += line.invoicedPrice.value_or(0.0) * (product.byUnit ? line.quantity : line.weight);
                group[1] += line.quantity;
                group[2] += line.weight;
            }
            // Counted before the test for cancellation, so cancelled invoices also count towards
            // the target.
            summary_.invoiceItems += count;
            if (*situation == 'C')
                continue; // a cancelled invoice issues no title
            char letter = 'A';
            // The map yields the groups by rising rate and then by table, which fixes the letters:
            // the lowest rate gets 100001/A. With at most 7 items, G is the last possible letter.
            for (const auto& [key, sums] : groups) {
                const QString titleNumber = QStringLiteral("%1/%2").arg(number).arg(QLatin1Char(letter++));
                const int due = *invoiceDay + 28;
                title.run(++titleId, invoiceId, orderId, titleNumber, key.first, key.second, sums[1], round2(sums[2]),
                          round2(sums[0]), calendar_.text(due));
                // Keeps the value rounded just as the title's row has it, so that commissions are
                // worked out on the stored amount.
                titles_.push_back(
                    {titleId, orderId, agent, key.first, round2(sums[0]), due, *situation == 'R', titleNumber});
                ++summary_.titles;
            }
        }
    }

    void movements()
    {
        // About one movement per five invoice items: most settled titles get
        // one credit, some two (paid in two parts), some a reversal.
        const double target = double(summary_.invoiceItems) / 5.0;
        // The expected number of movements of a settled title: one, plus 0.10 for a second part
        // and 0.07 for a reversal. These must match the chances used in the loop below.
        const double perTitle = 1.0 + 0.10 + 0.07;
        // The share of titles to settle. With 4,000 items the target is 800; if they gave 2,000
        // titles, 800 / (2,000 x 1.17) would settle about 34 percent. The inner maximum avoids a
        // division by zero when there are no titles, the outer minimum keeps the result a
        // probability.
        const double settle = std::min(1.0, target / (std::max<double>(1.0, double(titles_.size())) * perTitle));
        Insert movement(db_, "INSERT INTO orvex_fin__conta_corrente_agente VALUES (?,?,?,?,?,?,?,?,?)");
        qint64 id = 0;
        // The commission is the title's rate applied to the base: 1520.40 at 3 percent gives
        // 45.61. It is taken from the base before rounding, and amounts are positive for debits
        // too; the kind tells the direction.
        auto book = [&](const TitleInfo& t, int kind, int day, double base, const QString& history) {
            movement.run(++id, t.agent, kind, t.order, t.id, calendar_.text(day), round2(base),
                         round2(base * t.rate / 100.0), history);
            ++summary_.movements;
        };
        for (const TitleInfo& t : titles_) {
            // The draw comes first, so each title uses one even when its value is 0.
            if (!rng_.chance(settle) || t.value <= 0)
                continue;
            const int paid = t.dueDay + rng_.range(-10, 25);
            if (t.returned) {
                // Commission paid on the title, then taken back with the goods.
                book(t, 1, paid, t.value, QStringLiteral("Comissão título %1").arg(t.number));
                book(t, 3, paid + rng_.range(1, 10), t.value, QStringLiteral("Devolução título %1").arg(t.number));
                continue;
            }
            // The second part is the remainder, not another rounded half, so that the two add up
            // to the title's value even with an odd number of cents.
            if (rng_.chance(0.10)) {
                const double first = round2(t.value / 2);
                book(t, 1, paid, first, QStringLiteral("Comissão título %1 (1ª parcela)").arg(t.number));
                book(t, 1, paid + 15, t.value - first, QStringLiteral("Comissão título %1 (2ª parcela)").arg(t.number));
            } else {
                // About 3 in 100 of the single payments are booked as a bonus (4) instead, under
                // the same history text.
                book(t, rng_.chance(0.03) ? 4 : 1, paid, t.value, QStringLiteral("Comissão título %1").arg(t.number));
            }
            // A reversal takes back 30 to 100 percent of the title's value, 5 to 40 days after the
            // payment, and may also follow a payment in two parts.
            if (rng_.chance(0.07))
                book(t, 2, paid + rng_.range(5, 40), t.value * rng_.between(0.3, 1.0),
                     QStringLiteral("Estorno comissão título %1").arg(t.number));
        }
    }

    // Fixed rows that use no random numbers, the same for every seed and scale.
    void postings()
    {
        Insert account(db_, "INSERT INTO orvex_fis__plano_contas VALUES (?,?,?,?)");
        account.run(1, "1.1.2", "Clientes", 0);
        account.run(1, "1.1.2.01", "Clientes nacionais", 1);
        account.run(1, "2.1.4.02", "Comissões a pagar", 1);
        account.run(1, "3.1.1.01", "Receita de vendas de mercadorias", 1);
        account.run(1, "4.2.1.05", "Comissões sobre vendas", 1);
        Insert posting(db_, "INSERT INTO orvex_fis__contabilizacao_pendente VALUES (?,?,?,?,?,?,?,?,?)");
        posting.run(1, 1, calendar_.text(30), 101, "VENDA", "NF 100001", "1.1.2.01", "3.1.1.01", 1520.40);
        posting.run(2, 1, calendar_.text(30), 102, "COMISSAO", "NF 100001", "4.2.1.05", "2.1.4.02", 45.61);
        posting.run(3, 1, calendar_.text(31), 103, "VENDA", "NF 100002", "1.1.2.01", std::nullopt, 980.00);
        posting.run(4, 1, calendar_.text(31), 104, "COMISSAO", "NF 100002", "4.2.1.05", "9.9.9.99", 29.40);
        posting.run(5, 1, calendar_.text(32), 105, "VENDA", "NF 100003", "1.1.2", "3.1.1.01", 0.0);
    }

    sqlite3* db_;
    Rng rng_;
    DemoDataOptions options_;
    DemoDataSummary summary_;
    Calendar calendar_;
    // Prepared while the Generator is being constructed, so the table must exist by then, and db_
    // must stay declared above it because members are initialised in that order.
    Insert entity_{db_, "INSERT INTO orvex__entidade VALUES (?,?,?,?)"};
    qint64 lastEntity_ = 0;
    std::map<int, qint64> agentEntity_;
    std::map<int, double> agentRate_;
    // Team id to the codes of its agents, without duplicates, so that each member is equally
    // likely to be picked.
    std::map<int, std::vector<int>> teamMembers_;
    // Company code to its price tables, each as the stored sequence number and the entry in
    // kPriceTables.
    std::map<int, std::vector<std::pair<int, const PriceTable*>>> tables_;
    int customerCount_ = 0;
    std::vector<TitleInfo> titles_;
};

} // namespace

// The first and last possible invoice dates, without the time that the stored dates carry.
QString demoPeriodStart() { return kFirstDay.toString(QStringLiteral("yyyy-MM-dd")); }
QString demoPeriodEnd() { return kLastDay.toString(QStringLiteral("yyyy-MM-dd")); }

DemoDataSummary fillDemoDatabase(sqlite3* db, const DemoDataOptions& options)
{
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(options.scale > 0) || options.scale > 100000)
        throw HostDatabaseError("scale must be a number above 0 (1 = about 4,000 invoice items)");
    // Must come before the Generator, which prepares its first INSERT on construction. It also
    // lies outside the transaction, so a failure later takes back the rows but not the schema. No
    // transaction may be open on db, because BEGIN would fail.
    for (auto part : {SchemaPart::Tables, SchemaPart::Views, SchemaPart::Messages})
        createSchemaPart(db, part);
    execScript(db, "BEGIN");
    DemoDataSummary summary;
    try {
        Generator generator(db, options);
        summary = generator.run();
        execScript(db, "COMMIT");
    } catch (...) {
        // Calls SQLite directly and ignores the result, so that a failing rollback cannot replace
        // the error being passed on. The Generator is already destroyed here and its statements
        // finalized.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // No ANALYZE: with raw planner statistics SQLite 3.40 starts the VEN111
    // statements from the small tables (companies, regions, price tables,
    // products) and crosses them before it reaches the orders; a database
    // analysed later is trimmed when opened (trimPlannerStatistics). The
    // host's own statistics of the large tables come with the indexes.
    if (options.indexes) {
        // Built after the rows are in, which is faster than keeping indexes up to date on every
        // insert.
        createSchemaPart(db, SchemaPart::Indexes);
        createSchemaPart(db, SchemaPart::Statistics);
    }
    return summary;
}

DemoDataSummary writeDemoDatabase(const QString& path, const DemoDataOptions& options, bool overwrite)
{
    try {
        // One writer at a time; the database appears, complete, when renamed
        // into place (over the older one with overwrite).
        files::OutputFile out(path, files::OutputFile::Access::Exclusive);
        // Tested once the exclusive output is held, so a database that another writer has put in
        // place by then is noticed.
        if (QFileInfo::exists(path) && !overwrite)
            throw HostDatabaseError(
                QStringLiteral("%1 already exists (use --force to replace it)").arg(path).toStdString());
        sqlite3* db = nullptr;
        const QByteArray name = out.pendingPath().toUtf8();
        // Without SQLITE_OPEN_CREATE the pending file must already exist; SQLite reports an error
        // rather than creating one.
        const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        DemoDataSummary summary;
        try {
            // Checked inside the try because sqlite3_open_v2 usually hands out a connection even
            // when it fails, and that one must be closed too.
            check(db, rc, "opening the new database");
            // The file is not the database until renamed: no journal needed.
            execScript(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;");
            summary = fillDemoDatabase(db, options);
            // The result matters: SQLite refuses to close while a statement is still open. Closing
            // also has to precede commit(), so that the file is complete and released when it is
            // renamed.
            check(db, sqlite3_close(db), "closing the new database");
        } catch (...) {
            // Also reached when the close above was refused, which leaves the connection open; on
            // a null connection it does nothing.
            sqlite3_close(db);
            throw;
        }
        out.commit();
        return summary;
    } catch (const files::WriteError& e) {
        // Turns file errors into the type the database errors have, so a caller can handle both
        // with one catch.
        throw HostDatabaseError(e.what());
    }
}

} // namespace orvex::host
