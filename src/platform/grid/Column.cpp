/*
 * Holds the settings of one grid column and tells the grid about changes. Most setters store their
 * value and then call changed(), which lets the grid apply it; a new field name makes the grid
 * bind its columns again instead. The field is looked up on each call through the index the grid
 * stored at binding.
 */
#include "platform/grid/Column.h"

#include "platform/db/Query.h"
#include "platform/grid/DBGrid.h"

namespace orvex::grid {

db::Field* TColumn::Field() const
{
    const db::Query* q = m_grid->DataSet();
    // The index dates from the last binding, so it is checked against the query's present field
    // count.
    if (!q || !q->Active() || m_fieldIndex < 0 || m_fieldIndex >= q->FieldCount())
        return nullptr;
    return &q->Fields(m_fieldIndex);
}

QString TColumn::Title() const
{
    if (m_titleSet)
        return m_title;
    if (const db::Field* f = Field())
        return f->DisplayLabel();
    return m_fieldName;
}

void TColumn::SetFieldName(const QString& FieldName)
{
    m_fieldName = FieldName;
    m_grid->BindColumns();
}

void TColumn::SetTitle(const QString& Title)
{
    m_title = Title;
    m_titleSet = true;
    changed();
}

void TColumn::SetTitleAlignment(Qt::Alignment Alignment)
{
    m_titleAlignment = Alignment;
    changed();
}

int TColumn::Width() const { return m_grid->columnWidth(m_index); }

void TColumn::SetWidth(int Width)
{
    // With a minimum of 50, a width of 30 is stored as 50.
    m_width = std::max(Width, m_minWidth);
    changed();
}

void TColumn::SetMinWidth(int Width)
{
    m_minWidth = Width;
    // A negative width means the column is still to be fitted, and the fitting applies the minimum
    // itself.
    if (m_width >= 0 && m_width < Width)
        m_width = Width;
    changed();
}

void TColumn::SetVisible(bool Visible)
{
    m_visible = Visible;
    changed();
}

void TColumn::SetCheckBox(bool CheckBox, const QString& ValueChecked, const QString& ValueUnchecked)
{
    m_checkBox = CheckBox;
    m_valueChecked = ValueChecked;
    m_valueUnchecked = ValueUnchecked;
    changed();
}

void TColumn::SetReadOnly(bool ReadOnly)
{
    m_readOnly = ReadOnly;
    changed();
}

void TColumn::SetFooter(TSummaryKind Kind, const QString& Format)
{
    m_footerKind = Kind;
    m_footerFormat = Format;
    changed();
}

void TColumn::changed() { m_grid->ColumnChanged(*this); }

} // namespace orvex::grid
