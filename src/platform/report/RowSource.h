#pragma once
// Where a report's rows come from: an abstract forward source of rows with
// named fields (the engine reads it from the first row on; it never opens
// or closes it), an in-memory table, and the pipeline that a layout names.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace orvex::report {

class RowSource {
public:
    virtual ~RowSource() = default;
    // Whether rows can be read (an open query). The engine refuses a closed
    // source with a clear message.
    virtual bool isOpen() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current row's value of field index (QVariant(): null).
    virtual QVariant value(int field) const = 0;
    // How many rows there are, when the source knows without reading them
    // again; -1 otherwise.
    virtual int rowCount() const { return -1; }

    // A source that is closed but opens when a report first reads it: a
    // statement that need not run before the first pages (a summary's).
    // The report opens it when its band is reached (a viewer on a thread
    // of its own, while the window goes on).
    virtual bool opensOnDemand() const { return false; }
    virtual void open() { }
};

// Rows kept in memory (tests, benchmarks, computed tables).
class MemoryRowSource : public RowSource {
public:
    explicit MemoryRowSource(QStringList fields, std::vector<std::vector<QVariant>> rows = {})
        : m_fields(std::move(fields))
        , m_rows(std::move(rows))
    {
    }
    void addRow(std::vector<QVariant> row) { m_rows.push_back(std::move(row)); }

    bool isOpen() const override { return true; }
    QStringList fieldNames() const override { return m_fields; }
    void first() override { m_pos = 0; }
    void next() override
    {
        if (m_pos < m_rows.size())
            ++m_pos;
    }
    bool eof() const override { return m_pos >= m_rows.size(); }
    QVariant value(int field) const override;
    int rowCount() const override { return int(m_rows.size()); }

private:
    QStringList m_fields;
    std::vector<std::vector<QVariant>> m_rows;
    std::size_t m_pos = 0;
};

// A named data pipeline: the source it reads and, while a report is being
// generated, the record the engine is printing. Fields are matched without
// regard to case. Handlers read the printed record here, not from the
// source, because the engine reads ahead to keep groups together.
class Pipeline {
public:
    Pipeline(QString name, RowSource* source)
        : m_name(std::move(name))
        , m_source(source)
    {
    }
    const QString& name() const { return m_name; }
    RowSource* source() const { return m_source; }

    // -1 when the source has no such field.
    int fieldIndex(const QString& field) const;
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    // The printed record's value; a report error naming the pipeline and the
    // field when there is no such field.
    QVariant value(const QString& field) const;
    double asFloat(const QString& field) const { return value(field).toDouble(); }
    QString asString(const QString& field) const { return value(field).toString(); }

    // Engine side.
    void attach(); // reads the field names of the (open) source
    void setRecord(const std::vector<QVariant>* record) { m_record = record; }
    const std::vector<QVariant>* record() const { return m_record; }

private:
    QString m_name;
    RowSource* m_source;
    QStringList m_upperNames;
    // Names as handlers spell them -> index (handlers look fields up by
    // name on every row).
    mutable QHash<QString, int> m_lookup;
    const std::vector<QVariant>* m_record = nullptr;
};

} // namespace orvex::report
