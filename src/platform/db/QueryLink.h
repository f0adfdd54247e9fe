#pragma once
// What follows a query: a data link (a grid's data source).

namespace orvex::db {

class Query;

// Told after each opening of the query (before AfterOpen), after each
// closing, after a cached edit and when the query is destroyed. It must not
// raise.
class QueryLink {
public:
    enum class Event { Opened, Closed, Edited, Destroyed };
    virtual void queryEvent(Query& query, Event event) noexcept = 0;

protected:
    ~QueryLink() = default;
};

} // namespace orvex::db
