#pragma once
// A SQL query on a database alias, as the platform's query component: the
// statement as a list of lines (SqlLines.h), named parameters (":name",
// every occurrence of a name taking its value, names matching without
// regard to case: ParamList.h), open / exec / close, navigation, typed
// fields with display label and format (Field.h), and cached edits kept in
// the query only (tick columns). Rows are fetched as they are read.
// Destroying a Query closes it and frees its statement.

#include "platform/db/Field.h"
#include "platform/db/Param.h"
#include "platform/db/ParamList.h"
#include "platform/db/QueryLink.h"
#include "platform/db/SqlLines.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>

namespace orvex::db {

class QueryState;

class Query {
public:
    explicit Query(const QString& databaseName = QString());
    ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& DatabaseName() const;
    void setDatabaseName(const QString& alias); // closes the query

    SqlLines& SQL();
    const SqlLines& SQL() const;

    ParamList& Params();
    Param& ParamByName(const QString& name);

    // Runs a statement that returns rows and moves to its first row.
    void Open();
    // Runs a statement that returns no rows (every call of an anonymous
    // block in turn).
    void ExecSQL();
    void Close();
    bool Active() const;
    // Rows changed by the last ExecSQL.
    int RowsAffected() const;

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    // 1-based number of the current record, 0 when there is none. At Eof
    // the current record is the last one, as on the original platform.
    int RecNo() const;
    void setRecNo(int recNo);
    // Counts the rows (once per opening; the position is kept).
    int RecordCount();
    // The rows, when known without running anything: counted, or read to
    // the end; -1 otherwise.
    int KnownRecordCount() const;
    // Keeps a copy of the last `count` rows read (0, the default: none), so
    // that moving back over them does not run the statement again; a move
    // to a record further back still does. For views that show rows around
    // the current one; AllRows for a result read several times over (a
    // report and its exports), which then runs once per opening.
    static constexpr int AllRows = std::numeric_limits<int>::max();
    void SetKeptRows(int count);
    int KeptRows() const;
    bool IsEmpty() const;

    int FieldCount() const;
    Field& Fields(int index) const;
    Field& FieldByName(const QString& name) const; // DatabaseError when unknown
    Field* FindField(const QString& name) const;
    QStringList FieldNames() const;

    // Cached edits (see Field::SetCachedValue).
    bool UpdatesPending() const;
    void CancelUpdates();
    // The cached edit of field `field` of record recNo (1-based), without
    // moving to it; nullptr when that value is not edited.
    const Value* CachedValue(int recNo, int field) const;

    void AttachLink(QueryLink* link);
    void DetachLink(QueryLink* link);

    // Runs after each opening (the query is open when it raises).
    std::function<void(Query&)> AfterOpen;

    // The text the statement runs as on its engine (translated once per
    // text).
    QString translatedText();

private:
    friend class SqlLines;
    friend class Database;

    void sqlChanged();
    void syncParams();
    void buildFields();
    void checkActive(const char* what) const;
    void databaseClosing() noexcept; // from Database::CloseDataSets

    std::unique_ptr<QueryState> d;
};

} // namespace orvex::db
