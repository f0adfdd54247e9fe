#pragma once
// One column of a data grid (DBGrid.h): its field, title, width, check box
// and footer summary.

#include <QString>
#include <Qt>

namespace orvex::db {
class Field;
} // namespace orvex::db

namespace orvex::grid {

class TDBGrid;
class GridModel;

enum class TSummaryKind { None, Count };

class TColumn {
public:
    int Index() const { return m_index; }
    TDBGrid* Grid() const { return m_grid; }

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& FieldName);
    // The bound field while the query is open, else nullptr.
    db::Field* Field() const;

    // Until set: the field's display label (or the field name). An empty
    // title set leaves the column without one.
    QString Title() const;
    void SetTitle(const QString& Title);
    Qt::Alignment TitleAlignment() const { return m_titleAlignment; }
    void SetTitleAlignment(Qt::Alignment Alignment);

    int Width() const;
    void SetWidth(int Width);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int Width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool Visible);

    // A check box over the field: ticked when the value's text is
    // ValueChecked. Only a check-box column that is not read-only can be
    // ticked by the user.
    bool CheckBox() const { return m_checkBox; }
    void SetCheckBox(bool CheckBox, const QString& ValueChecked = QStringLiteral("1"),
                     const QString& ValueUnchecked = QStringLiteral("0"));
    QString ValueChecked() const { return m_valueChecked; }
    QString ValueUnchecked() const { return m_valueUnchecked; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool ReadOnly);

    // A summary in the footer under this column, written with a number
    // mask of the engine ("Total:,0").
    TSummaryKind FooterKind() const { return m_footerKind; }
    QString FooterFormat() const { return m_footerFormat; }
    void SetFooter(TSummaryKind Kind, const QString& Format = QString());

private:
    friend class TDBGrid;
    friend class GridModel;
    TColumn(TDBGrid* grid, int index)
        : m_grid(grid)
        , m_index(index)
    {
    }
    void changed();

    TDBGrid* m_grid;
    int m_index;
    QString m_fieldName;
    QString m_title;
    bool m_titleSet = false;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_width = -1; // -1: fitted at opening
    int m_minWidth = 0;
    bool m_visible = true;
    bool m_checkBox = false;
    QString m_valueChecked = QStringLiteral("1");
    QString m_valueUnchecked = QStringLiteral("0");
    bool m_readOnly = true;
    TSummaryKind m_footerKind = TSummaryKind::None;
    QString m_footerFormat;
    int m_fieldIndex = -1; // bound field while open
};

} // namespace orvex::grid
