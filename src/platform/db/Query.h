#pragma once
// A SQL query on a database alias, as the platform's query component: the
// statement as a list of lines, named parameters (":name", every
// occurrence of a name taking its value, names matching without regard to
// case), open / exec / close, navigation, typed fields with display label
// and format, and cached edits kept in the query only (tick columns).
// Rows are fetched as they are read. Destroying a Query closes it and
// frees its statement.

#include "platform/db/Driver.h"
#include "platform/db/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace orvex::db {

class Connection;
class Database;
class Query;
struct Translation;
struct TranslatedStatement;

// The statement text as a list of lines. Every change closes the query
// that owns it.
class SqlLines {
public:
    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_lines.size()); }
    const QString& operator[](int index) const;
    // Replaces line index.
    void setLine(int index, const QString& line);
    int IndexOf(const QString& line) const;
    // Lines joined by "\n" (each line ends with a line break, as the
    // platform's string lists do).
    QString Text() const;
    void setText(const QString& text);
    const QStringList& lines() const { return m_lines; }

private:
    friend class Query;
    void changed();
    QStringList m_lines;
    Query* m_owner = nullptr;
};

enum class ParamType { Unknown, Float, Integer, String, Date, DateTime, Boolean, Value };

class Param {
public:
    const QString& Name() const { return m_name; }
    void setAsFloat(double v);
    void setAsInteger(int v);
    void setAsLargeInt(std::int64_t v);
    void setAsString(const QString& v);
    void setAsDateTime(double dayCount);
    void setAsDate(double dayCount); // the time of day is dropped
    void setAsBoolean(bool v);
    void setValue(const Value& v);
    // Binds Null.
    void Clear();

    // Set by a setter or Clear().
    bool Bound() const { return m_type != ParamType::Unknown; }
    bool IsNull() const { return m_value.isClear(); }
    ParamType DataType() const { return m_type; }
    const Value& AsValue() const { return m_value; }

private:
    friend class Query;
    friend class ParamList;
    explicit Param(QString name)
        : m_name(std::move(name))
    {
    }
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    Value m_value;
};

class ParamList {
public:
    int Count() const { return int(m_items.size()); }
    Param& operator[](int index);
    const Param& operator[](int index) const;
    // nullptr when the statement has no parameter of that name.
    Param* FindParam(const QString& name) const;
    // Raises DatabaseError "ORA-01036: illegal variable name/number" for an
    // unknown name.
    Param& ParamByName(const QString& name) const;

private:
    friend class Query;
    std::vector<std::unique_ptr<Param>> m_items;
    QHash<QString, int> m_index; // name in lower case -> item
};

enum class FieldType { Unknown, String, Integer, LargeInt, Float, DateTime, Boolean, Blob };

class Field {
public:
    const QString& FieldName() const { return m_name; }
    int Index() const { return m_index; }
    // From the column's declared type, or from its first non-null value for
    // computed columns (numbers are Float, as the server's NUMBER).
    FieldType DataType() const;
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    // Typed: Null, Double, Int64, Date, UString, Boolean, or the bytes as
    // String.
    Value AsValue() const;

    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    const QString& DisplayFormat() const { return m_format; }
    void setDisplayFormat(const QString& mask) { m_format = mask; }
    // The value as shown: DisplayFormat applied to numbers and date-times.
    QString DisplayText() const;

    // Cached edit of the current record's value (the query's cache only,
    // never the database). Raises DatabaseError when there is no current
    // record.
    void SetCachedValue(const Value& v);
    bool HasCachedValue() const;

private:
    friend class Query;
    Field(Query* q, int index, QString name, FieldType declared)
        : m_query(q)
        , m_index(index)
        , m_name(std::move(name))
        , m_type(declared)
    {
    }
    // Both inline in the engine: every field read passes here.
    const Value* cached() const;
    const Value* cachedEdit() const;
    Cell current() const;
    Cell currentElsewhere() const;
    Query* m_query;
    int m_index;
    QString m_name;
    mutable FieldType m_type;
    QString m_label;
    QString m_format;
};

// A data link (a grid's data source) follows a query: it is told after
// each opening (before AfterOpen), after each closing, after a cached edit
// and when the query is destroyed. It must not raise.
class QueryLink {
public:
    enum class Event { Opened, Closed, Edited, Destroyed };
    virtual void queryEvent(Query& query, Event event) noexcept = 0;

protected:
    ~QueryLink() = default;
};

class Query {
public:
    explicit Query(const QString& databaseName = QString());
    ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& DatabaseName() const { return m_alias; }
    void setDatabaseName(const QString& alias); // closes the query

    SqlLines& SQL() { return m_sql; }
    const SqlLines& SQL() const { return m_sql; }

    ParamList& Params();
    Param& ParamByName(const QString& name);

    // Runs a statement that returns rows and moves to its first row.
    void Open();
    // Runs a statement that returns no rows (every call of an anonymous
    // block in turn).
    void ExecSQL();
    void Close();
    bool Active() const { return m_active; }
    // Rows changed by the last ExecSQL.
    int RowsAffected() const { return m_rowsAffected; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // 1-based number of the current record, 0 when there is none. At Eof
    // the current record is the last one, as on the original platform.
    int RecNo() const { return m_active ? m_recNo + 1 : 0; }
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
    int KeptRows() const { return m_keepRows; }
    bool IsEmpty() const { return m_active && m_recNo < 0 && m_eof; }

    int FieldCount() const { return int(m_fields.size()); }
    Field& Fields(int index) const;
    Field& FieldByName(const QString& name) const; // DatabaseError when unknown
    Field* FindField(const QString& name) const;
    QStringList FieldNames() const;

    // Cached edits (see Field::SetCachedValue).
    bool UpdatesPending() const { return !m_edits.isEmpty(); }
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
    friend class Field;
    friend class SqlLines;
    friend class Database;

    Connection& connection();
    void syncParams();
    std::unique_ptr<Statement> prepareAndBind(Connection& conn, int statementIndex);
    // The value of the parameter of slot (0-based) of statement ts.
    const Value& slotValue(const TranslatedStatement& ts, size_t slot);
    void releaseStatement() noexcept;
    void stepRow();
    void restart();
    bool revisitLastRow(); // at Eof: back on the last row, Eof kept
    // Rows kept (SetKeptRows): the cursor may stand on a copy of a row
    // behind the statement's own; the statement's place is kept aside.
    void keepRow();
    void trimKept() noexcept;
    void clearKept() noexcept;
    bool isKept(int record) const;
    void toKept(int record);
    void toStatement();
    void buildFields();
    void databaseClosing() noexcept; // from Database::CloseDataSets
    void checkAlive() const;
    void checkActive(const char* what) const;
    void notifyLinks(QueryLink::Event event) noexcept;

    QString m_alias;
    SqlLines m_sql;
    ParamList m_params;
    bool m_paramsValid = false; // m_params follow the current text

    Database* m_db = nullptr; // attached while active
    Connection* m_conn = nullptr;
    std::weak_ptr<void> m_alive;
    std::shared_ptr<const Translation> m_translation;
    std::unique_ptr<Statement> m_stmt; // keeps its driver alive
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex; // name as the result names it -> index
    // Names looked up lately, each kept as a copy of the caller's string:
    // code that reads a field by the same name string on every row finds
    // it by the string's address (the copy keeps that storage alive and
    // unchanged), without hashing.
    struct RecentName {
        QString name;
        int index = -1;
    };
    mutable std::array<RecentName, 31> m_recentNames;

    bool m_active = false;
    bool m_rowValid = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_readToEnd = false; // the statement said it has no more rows
    int m_recNo = -1;
    int m_recordCount = -1;
    int m_rowsAffected = 0;
    QHash<std::int64_t, Value> m_edits; // (record << 16 | field) -> value
    // A row read before: its cells, their texts and bytes owned here.
    struct KeptRow {
        std::vector<Cell> cells;
        std::vector<QByteArray> bytes; // a column's text or bytes
    };
    const KeptRow& keptRow() const; // the current record's, when on a kept row
    int m_keepRows = 0;
    std::deque<KeptRow> m_kept;
    int m_keptFirst = 0; // record of m_kept.front()
    bool m_onKept = false; // the current record is read from m_kept
    // The statement's own place while the cursor is on a kept row.
    int m_stmtRecNo = -1;
    bool m_stmtRowValid = false;
    bool m_stmtEof = true;
    std::vector<QueryLink*> m_links;
};

} // namespace orvex::db
