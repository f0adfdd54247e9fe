/*
 * Runs a query's SQL on the database named by its alias and moves over the rows. Open() and
 * ExecSQL() both translate the text and go through prepareAndBind(), which fills the statement's
 * slots from the parameters; Open() keeps the statement as a cursor, while ExecSQL() runs each
 * statement to its end. The state sits in QueryState behind d, where rows count from 0 and -1
 * means no row yet, while callers count from 1. Moving back uses kept rows where it can and
 * otherwise runs the statement again. A change of the text closes the query and has the parameters
 * read anew.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/Error.h"
#include "platform/db/QueryState.h"
#include "platform/db/Tokenizer.h"
#include "platform/db/Translator.h"

#include <algorithm>
#include <cmath>

namespace orvex::db {

namespace {

StatementKind kindOf(const QString& sql)
{
    return sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive) ? StatementKind::Delete
                                                                                  : StatementKind::Other;
}

// Opens the database on first use, so a query needs no explicit connect; an unknown alias or a
// handle that is not open raises.
Connection& connectionOf(const QueryState& s)
{
    Database* db = Session::Default().findDatabase(s.alias);
    if (!db)
        throw DatabaseError(QStringLiteral("Unknown database alias '%1'").arg(s.alias));
    if (!db->Connected())
        db->Open();
    Connection* conn = db->Handle();
    if (!conn || !conn->isOpen())
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    return *conn;
}

const Value& slotValue(QueryState& s, const TranslatedStatement& ts, size_t slot)
{
    // A slot leads to a parameter's number and that to its name, so one parameter used twice in
    // the text fills two slots.
    const QString& name = s.translation->parameters[ts.parameterOfSlot[slot]];
    const Param* p = s.params.FindParam(name);
    // Null set by Clear() counts as bound; only a parameter that was never set is refused.
    if (!p || !p->Bound())
        throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound: %1").arg(name));
    const Value& v = p->AsValue();
    // NaN and infinity are no value of the server's: refused, never
    // stored as NULL or as a number the engine makes up.
    if ((v.isNumeric() || v.type() == VarType::Date) && !v.isClear() && !std::isfinite(v.toDouble()))
        throw DatabaseError(
            QStringLiteral("ORA-01722: invalid number (%1 = %2)").arg(name, QString::number(v.toDouble())));
    return v;
}

// Whole numbers go as integers, so that they compare with text and
// integer columns as the server's numbers do.
bool wholeNumber(double d) { return d == std::trunc(d) && std::fabs(d) < 9007199254740992.0; }

std::unique_ptr<Statement> prepareAndBind(QueryState& s, Connection& conn, int statementIndex)
{
    const TranslatedStatement& ts = s.translation->statements[size_t(statementIndex)];
    auto stmt = conn.driver().prepare(ts, kindOf(ts.sql));
    // Slots of the driver count from 1, those of the translation from 0.
    int k = 0;
    for (size_t slot = 0; slot < ts.parameterOfSlot.size(); ++slot) {
        const Value& v = slotValue(s, ts, slot);
        ++k;
        // Null is tested before the types, so that a null date or number is bound as null without
        // its value being read.
        if (v.isClear()) {
            stmt->bindNull(k);
        } else if (v.type() == VarType::Date) {
            stmt->bindDateTime(k, v.toDateTime());
        } else if (v.type() == VarType::Boolean) {
            stmt->bindInt64(k, v.toBool() ? 1 : 0);
        } else if (v.isInteger()) {
            stmt->bindInt64(k, v.toInt64());
        } else if (v.isNumeric()) {
            const double d = v.toDouble();
            // 3.0 goes as the integer 3 and 2.5 as a double. Below 2 to the power 53 a double
            // holds whole numbers exactly, so the cast loses nothing.
            if (wholeNumber(d))
                stmt->bindInt64(k, std::int64_t(d));
            else
                stmt->bindDouble(k, d);
        } else {
            const QString t = v.toString();
            // The server's empty text is NULL.
            if (t.isEmpty())
                stmt->bindNull(k);
            else
                stmt->bindText(k, t);
        }
    }
    // Texts that the translation itself binds take the slots after the parameters: with two
    // parameter slots the first text goes to slot 3.
    for (const QString& t : ts.boundTexts)
        stmt->bindText(++k, t);
    return stmt;
}

} // namespace

Query::Query(const QString& databaseName)
    : d(std::make_unique<QueryState>(*this, databaseName))
{
    // Lets the text tell this query of its changes, which sqlChanged() acts on.
    d->sql.m_owner = this;
}

Query::~Query()
{
    // Links are told first, while the query's state is still whole.
    d->notifyLinks(QueryLink::Event::Destroyed);
    d->releaseStatement();
    if (d->db)
        d->db->detach(this);
}

void Query::setDatabaseName(const QString& alias)
{
    // Open rows belong to the old database, so they are given up before the alias changes.
    Close();
    d->alias = alias;
}

ParamList& Query::Params()
{
    syncParams();
    return d->params;
}

// The reference holds until the parameters are made again after a change of text; fetch it anew
// then.
Param& Query::ParamByName(const QString& name)
{
    syncParams();
    return d->params.ParamByName(name);
}

// The parameters follow the statement text: names in order of first
// appearance; a name kept from the previous text keeps its value. Made
// again only when the text changed (SqlLines says so).
void Query::syncParams()
{
    if (d->paramsValid)
        return;
    const QString text = d->sql.Text();
    // Built beside the old list, which is still needed to look up the values to carry over.
    ParamList next;
    try {
        for (const Token& t : Tokenize(text)) {
            if (t.kind != TokenKind::Parameter)
                continue;
            const QString name = ParameterName(text, t).toString();
            const QString key = name.toLower();
            // A name used again, in any case, is the same parameter: :id and :ID give one, spelled
            // as it first appeared.
            if (next.m_index.contains(key))
                continue;
            // The constructor is private and open to Query as a friend, which std::make_unique is
            // not.
            auto p = std::unique_ptr<Param>(new Param(name));
            if (const Param* old = d->params.FindParam(name)) {
                p->m_type = old->m_type;
                p->m_value = old->m_value;
            }
            // The size before the push is the position the new item will have.
            next.m_index.insert(key, int(next.m_items.size()));
            next.m_items.push_back(std::move(p));
        }
    } catch (const DatabaseError&) {
        // An unreadable text has no parameters; Open reports the error.
        next = ParamList();
    }
    d->params = std::move(next);
    // Set for an unreadable text too, so that it is not read again until it changes.
    d->paramsValid = true;
}

void Query::checkActive(const char* what) const
{
    if (!d->active)
        throw DatabaseError(
            QStringLiteral("Cannot perform this operation on a closed dataset (%1)").arg(QLatin1String(what)));
}

void Query::buildFields()
{
    const int n = d->stmt->columnCount();
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(size_t(n));
    // Both lookups hold column numbers of the previous result, so they are emptied before the
    // fields change. When columns share a name, the index keeps the first.
    d->fieldIndex.clear();
    d->recentNames.fill(QueryState::RecentName{});
    for (int i = 0; i < n; ++i) {
        const QString name = d->stmt->columnName(i);
        const FieldType declared = d->stmt->columnType(i);
        std::unique_ptr<Field> field;
        // Fields of the previous opening keep their label and format.
        for (auto& old : d->fields) {
            // A field already taken over leaves a null pointer behind; the test skips it, so two
            // columns of the same name take two different old fields.
            if (old && old->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = std::move(old);
                break;
            }
        }
        if (field) {
            // The same object is used again, so a Field pointer held by a caller stays good when
            // its column comes back, though perhaps at another position.
            field->m_index = i;
            field->m_name = name;
            field->m_type = declared;
        } else {
            field = std::unique_ptr<Field>(new Field(d.get(), i, name, declared));
        }
        // Report code spells names as the result does or in lower case.
        for (const QString& key : {name, name.toLower()})
            if (!d->fieldIndex.contains(key))
                d->fieldIndex.insert(key, i);
        next.push_back(std::move(field));
    }
    // Old fields that found no column in the new result are destroyed here.
    d->fields = std::move(next);
}

void Query::Open()
{
    if (d->active)
        return;
    Connection& conn = connectionOf(*d);
    const auto tr = conn.translate(d->sql.Text());
    // Only a single statement that returns rows can be a cursor; blocks and commands are refused
    // before any state changes.
    if (!tr->returnsRows || tr->statements.size() != 1)
        throw DatabaseError(QStringLiteral("The statement returns no rows: run it with ExecSQL"));
    d->translation = tr;
    d->conn = &conn;
    d->alive = conn.liveness();
    try {
        syncParams();
        d->stmt = prepareAndBind(*d, conn, 0);
        d->stmt->execute();
        buildFields();
        d->edits.clear();
        d->clearKept();
        // Position and counts are reset before the first step, as stepRow() moves on from them.
        d->recNo = -1;
        d->recordCount = -1;
        d->bof = true;
        d->eof = false;
        d->active = true;
        // The first row is read at once, so that Eof() and IsEmpty() can answer right after
        // opening.
        d->stepRow();
    } catch (...) {
        // A failure at any step drops the statement and leaves the query closed; it has not been
        // attached to the database yet, so there is nothing to detach.
        d->active = false;
        d->releaseStatement();
        throw;
    }
    d->db = Session::Default().findDatabase(d->alias);
    if (d->db)
        d->db->attach(this);
    // Links and the caller's handler come last, when the query is fully open and may be read or
    // moved.
    d->notifyLinks(QueryLink::Event::Opened);
    if (AfterOpen)
        AfterOpen(*this);
}

void Query::ExecSQL()
{
    Close();
    Connection& conn = connectionOf(*d);
    const auto tr = conn.translate(d->sql.Text());
    d->translation = tr;
    // Not kept once run: it may carry a bound secret.
    struct Forget {
        std::shared_ptr<const Translation>& translation;
        // The destructor also runs when a statement throws.
        ~Forget() { translation.reset(); }
    } forget{d->translation};
    d->rowsAffected = 0;
    // release() below is reached only when each statement has run; a throw before it lets the
    // guard go without it.
    BlockGuard block(conn.driver(), tr->block);
    for (size_t i = 0; i < tr->statements.size(); ++i) {
        syncParams();
        const auto stmt = prepareAndBind(*d, conn, int(i));
        stmt->execute();
        // Rows are read and dropped, so that the statement runs to its end before its count is
        // taken.
        while (stmt->next()) {
        }
        // Counts add up over a block: 2 rows and then 3 give 5.
        d->rowsAffected += int(stmt->rowsAffected());
    }
    block.release();
}

void Query::Close()
{
    // A second call does nothing, so links are told of one closing once.
    if (!d->active && !d->stmt)
        return;
    d->releaseStatement();
    d->active = false;
    // A closed query is at both ends, so a loop on Eof() ends at once.
    d->eof = d->bof = true;
    d->recNo = -1;
    d->recordCount = -1;
    d->edits.clear();
    if (d->db)
        d->db->detach(this);
    d->db = nullptr;
    d->conn = nullptr;
    d->notifyLinks(QueryLink::Event::Closed);
}

void Query::CancelUpdates()
{
    d->edits.clear();
    d->notifyLinks(QueryLink::Event::Edited);
}

const Value* Query::CachedValue(int recNo, int field) const
{
    // Callers count records from 1, the edits from 0: record 1 is row 0.
    return d->edits.empty() ? nullptr : d->edits.find(recNo - 1, field);
}

void Query::AttachLink(QueryLink* link)
{
    // A link is entered once, however often it attaches; null is ignored.
    if (link && std::find(d->links.begin(), d->links.end(), link) == d->links.end())
        d->links.push_back(link);
}

void Query::DetachLink(QueryLink* link) { std::erase(d->links, link); }

void Query::databaseClosing() noexcept
{
    d->db = nullptr; // the database empties its list itself
    // With db cleared, Close() skips its detach and does not touch the list the database is going
    // through. An exception must not leave here, as noexcept would end the program.
    Close();
}

void Query::First()
{
    checkActive("First");
    // Already on the first row: only the flags change, and nothing is run again.
    if (d->rowValid && d->recNo == 0) {
        d->bof = true;
        d->eof = false;
        return;
    }
    if (d->kept.contains(0))
        d->toKept(0);
    else if (d->kept.limit() > 0 && d->recNo < 0 && d->readToEnd)
        d->bof = true; // no rows, and nothing to run again to learn it
    else
        d->restart();
}

void Query::Next()
{
    checkActive("Next");
    if (d->eof)
        return;
    if (d->onKept) {
        // Kept rows run up to the statement's row (included once the
        // statement is past its end).
        const int next = d->recNo + 1;
        // With the statement on row 7 and not at its end, row 6 comes from the kept rows, and the
        // step to 7 goes back to the statement. Past its end, row 7 is the last record and comes
        // from the kept rows too, and the step after it sets eof.
        if (d->stmtEof ? next <= d->stmtRecNo : next < d->stmtRecNo)
            d->toKept(next);
        else if (!d->stmtEof)
            d->toStatement();
        else
            d->eof = true; // the last record stays current
        d->bof = false;
        return;
    }
    d->stepRow();
    // Without a row bof stays as it was, so an empty result is at both ends.
    if (d->rowValid)
        d->bof = false;
}

void Query::setRecNo(int recNo)
{
    checkActive("RecNo");
    // Zero and negative numbers mean the first record.
    if (recNo < 1)
        recNo = 1;
    const int target = recNo - 1;
    if (d->rowValid && target == d->recNo)
        return;
    if (d->kept.contains(target)) {
        const int row = d->onKept ? d->stmtRecNo : d->recNo;
        // A kept row serves only if it lies before the statement's row, or on it once the
        // statement is past its end; the statement's live row is reached through toStatement()
        // below.
        if ((d->onKept ? d->stmtEof : d->eof) ? target <= row : target < row) {
            d->toKept(target);
            return;
        }
    }
    d->toStatement();
    if (d->rowValid && target == d->recNo && !d->eof) {
        d->bof = target == 0;
        return;
    }
    if (!d->rowValid && d->eof && target > d->recNo) {
        // Past the end: the last record stays current.
        d->revisitLastRow();
        d->bof = d->rowValid && d->recNo == 0;
        return;
    }
    // The statement only moves forward, so a row behind it means running it again: without kept
    // rows, going from record 500 to 499 reads 499 rows anew.
    if (!d->rowValid || target < d->recNo)
        d->restart();
    // Ends on the target, or without a row when the result is shorter.
    while (d->rowValid && d->recNo < target)
        d->stepRow();
    if (!d->rowValid) // past the end: the last record stays current
        d->revisitLastRow();
    d->bof = d->rowValid && d->recNo == 0;
}

void Query::Prior()
{
    checkActive("Prior");
    if (d->recNo <= 0) {
        d->bof = true;
        return;
    }
    setRecNo(d->recNo); // the record before the current one (1-based d->recNo)
    // Coming back from the end, the query has a record to go on from.
    d->eof = false;
}

void Query::Last()
{
    checkActive("Last");
    d->toStatement();
    // Reads all remaining rows, as the last one is known only once the end is met; the step past
    // it loses the row, which is then fetched back.
    while (!d->eof)
        d->stepRow();
    d->revisitLastRow();
}

void Query::SetKeptRows(int count)
{
    // A negative count means none; rows over the new limit are trimmed at once.
    d->kept.setLimit(std::max(0, count));
    d->trimKept();
    // Kept from the row the statement stands on.
    if (d->kept.empty() && d->kept.limit() > 0 && d->active && d->rowValid && !d->onKept)
        d->keepRow();
}

int Query::RecordCount()
{
    checkActive("RecordCount");
    // Counted once per opening; Open() and Close() set it back to -1.
    if (d->recordCount >= 0)
        return d->recordCount;
    d->checkAlive();
    const TranslatedStatement& ts = d->translation->statements.front();
    // The count runs as a second statement beside the open one. It copies the statement's slots
    // and bound texts, so its parameters bind just as the original's do.
    auto counting = std::make_shared<Translation>();
    counting->parameters = d->translation->parameters;
    counting->returnsRows = true;
    TranslatedStatement count = ts;
    // The line break keeps the closing parenthesis out of a -- comment that ends the text.
    count.sql = QStringLiteral("SELECT count(*) FROM (") + ts.sql + QStringLiteral("\n) AS orvex_counted");
    counting->statements.push_back(std::move(count));
    struct Restore {
        Query& q;
        std::shared_ptr<const Translation> keep;
        ~Restore() { q.d->translation = keep; }
    } restore{*this, d->translation};
    // slotValue() reads the parameter names through d->translation, so the counting one is put in
    // its place for the while; Restore brings the old one back on a throw too.
    d->translation = counting;
    syncParams();
    const auto stmt = prepareAndBind(*d, *d->conn, 0);
    stmt->execute();
    if (!stmt->next())
        throw DatabaseError(QStringLiteral("ORA-01403: no data found"));
    const Cell c = stmt->cell(0);
    d->recordCount = int(c.kind == CellKind::Integer ? c.integer : std::int64_t(c.real));
    return d->recordCount;
}

// Never runs anything: -1 means not known yet. Rows count from 0, so the last one plus 1 is the
// count, and an empty result, still at -1, gives 0.
int Query::KnownRecordCount() const
{
    if (!d->active)
        return -1;
    if (d->recordCount >= 0)
        return d->recordCount;
    // At the end the statement's row is the last one.
    return d->readToEnd ? (d->onKept ? d->stmtRecNo : d->recNo) + 1 : -1;
}

Field& Query::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw DatabaseError(QStringLiteral("Field index out of range (%1)").arg(index));
    return *d->fields[size_t(index)];
}

Field* Query::FindField(const QString& name) const
{
    // Texts sit at least 2 bytes apart; a prime count of places spreads them.
    QueryState::RecentName& recent = d->recentNames[(quintptr(name.constData()) >> 1) % d->recentNames.size()];
    // The same address and length mean the same text, so a name looked up again and again is found
    // without hashing or comparing it.
    if (recent.index >= 0 && recent.name.constData() == name.constData() && recent.name.size() == name.size())
        return d->fields[size_t(recent.index)].get();
    // Exact spelling first (no allocation), then without regard to case.
    int index = -1;
    const auto it = d->fieldIndex.constFind(name);
    if (it != d->fieldIndex.constEnd()) {
        index = *it;
    } else {
        // Reached by spellings other than the result's own and all lower case; the first match in
        // column order wins.
        for (const auto& f : d->fields) {
            if (f->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                index = f->m_index;
                break;
            }
        }
    }
    if (index < 0)
        return nullptr;
    // The stored copy shares the text's data and keeps it alive, so no other text can take that
    // address while the entry stands.
    if (!name.isNull())
        recent = QueryState::RecentName{name, index};
    return d->fields[size_t(index)].get();
}

Field& Query::FieldByName(const QString& name) const
{
    if (Field* f = FindField(name))
        return *f;
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList Query::FieldNames() const
{
    QStringList out;
    for (const auto& f : d->fields)
        out << f->FieldName();
    return out;
}

// Opens the database when needed, as the translation is the connection's; the statement is not
// run.
QString Query::translatedText() { return connectionOf(*d).translate(d->sql.Text())->text(); }

const QString& Query::DatabaseName() const { return d->alias; }
SqlLines& Query::SQL() { return d->sql; }
const SqlLines& Query::SQL() const { return d->sql; }
bool Query::Active() const { return d->active; }
int Query::RowsAffected() const { return d->rowsAffected; }
bool Query::Eof() const { return d->eof; }
bool Query::Bof() const { return d->bof; }
// Gives 0 for a closed query and for one without rows.
int Query::RecNo() const { return d->active ? d->recNo + 1 : 0; }
int Query::KeptRows() const { return d->kept.limit(); }
// A closed query is not empty, only one that was opened and found no row.
bool Query::IsEmpty() const { return d->active && d->recNo < 0 && d->eof; }
int Query::FieldCount() const { return int(d->fields.size()); }
bool Query::UpdatesPending() const { return !d->edits.empty(); }

void Query::sqlChanged()
{
    // The open rows came from the old text. The parameters are only marked as out of date, so a
    // text built line by line is read once, when they are next needed.
    Close();
    d->paramsValid = false;
}

} // namespace orvex::db
