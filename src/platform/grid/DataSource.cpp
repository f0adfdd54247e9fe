/*
 * Turns the linked query's events into Qt signals, attaching this link to one query at a time and
 * detaching it before the pointer changes.
 */
#include "platform/grid/DataSource.h"

namespace orvex::grid {

TDataSource::TDataSource(QObject* Owner)
    : QObject(Owner)
{
}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->DetachLink(this);
}

void TDataSource::SetDataSet(db::Query* DataSet)
{
    if (DataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->DetachLink(this);
    m_dataSet = DataSet;
    if (m_dataSet)
        m_dataSet->AttachLink(this);
    // Sent even when the new query is open, so a listener drops the old rows before opened
    // arrives.
    emit closed();
    if (m_dataSet && m_dataSet->Active())
        emit opened();
}

void TDataSource::queryEvent(db::Query& query, Event event) noexcept
{
    if (&query != m_dataSet)
        return;
    switch (event) {
    case Event::Opened:
        emit opened();
        break;
    case Event::Closed:
        emit closed();
        break;
    case Event::Edited:
        emit edited();
        break;
    case Event::Destroyed:
        // Cleared before the signal, so slots see no query.
        m_dataSet = nullptr;
        emit closed();
        break;
    }
}

} // namespace orvex::grid
