#pragma once
// Inside the engine only: what a Query holds behind its public header: its
// text and parameters, the statement running with its translation and
// fields, the cursor over the rows (the statement's own row or a kept one),
// the cached edits and the data links.

#include "platform/db/CachedEdits.h"
#include "platform/db/Driver.h"
#include "platform/db/Field.h"
#include "platform/db/KeptRows.h"
#include "platform/db/ParamList.h"
#include "platform/db/QueryLink.h"
#include "platform/db/SqlLines.h"

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace orvex::db {

class Connection;
class Database;
class Query;
struct Translation;

class QueryState {
public:
    QueryState(Query& query, QString databaseName)
        : owner(query)
        , alias(std::move(databaseName))
    {
    }

    // The cursor. stepRow moves the statement to its next row (a copy of
    // it kept when rows are kept); restart runs the statement again from
    // its first row.
    void stepRow();
    void restart();
    // At Eof: back on the last row, Eof kept. Stepping past the last row
    // leaves no row in the statement, while the platform keeps the last
    // record current at Eof.
    bool revisitLastRow();
    // The cursor onto a kept row behind the statement's, which stays where
    // it is; and back onto the statement's own row.
    void toKept(int record);
    void toStatement();
    // After a step onto a new row: its copy joins the kept rows.
    void keepRow();
    void trimKept() noexcept { kept.trim(onKept ? recNo : -1); }
    void clearKept() noexcept;
    const KeptRows::Row& keptRow() const { return kept.row(recNo); }
    void releaseStatement() noexcept;
    // Raises "not connected" once the connection is gone.
    void checkAlive() const;
    void notifyLinks(QueryLink::Event event) noexcept;

    Query& owner;
    QString alias;
    SqlLines sql;
    ParamList params;
    bool paramsValid = false; // params follow the current text

    Database* db = nullptr; // attached while active
    Connection* conn = nullptr;
    std::weak_ptr<void> alive;
    std::shared_ptr<const Translation> translation;
    std::unique_ptr<Statement> stmt; // keeps its driver alive
    std::vector<std::unique_ptr<Field>> fields;
    QHash<QString, int> fieldIndex; // name as the result names it -> index
    // Names looked up lately, each kept as a copy of the caller's string:
    // code that reads a field by the same name string on every row finds
    // it by the string's address (the copy keeps that storage alive and
    // unchanged), without hashing.
    struct RecentName {
        QString name;
        int index = -1;
    };
    std::array<RecentName, 31> recentNames;

    bool active = false;
    bool rowValid = false;
    bool eof = true;
    bool bof = true;
    bool readToEnd = false; // the statement said it has no more rows
    int recNo = -1;
    int recordCount = -1;
    int rowsAffected = 0;
    CachedEdits edits;
    KeptRows kept;
    bool onKept = false; // the current record is read from kept
    // The statement's own place while the cursor is on a kept row.
    int stmtRecNo = -1;
    bool stmtRowValid = false;
    bool stmtEof = true;
    std::vector<QueryLink*> links;
};

} // namespace orvex::db
