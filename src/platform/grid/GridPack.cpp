/*
 * Makes "dbGrid" a component kind by handing the forms library callbacks that create a TDBGrid,
 * fill it from a resource's properties and look up its event slots. Settings for the whole grid
 * are applied first and the column list last. The column and title font readers finish by asking
 * for keys nobody read, so a key they accept must be read before that check.
 */
#include "platform/grid/GridPack.h"

#include "platform/forms/Resource.h"
#include "platform/grid/DBGrid.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>

namespace orvex::grid {

namespace {

Qt::Alignment TitleAlignment(forms::TProps& p)
{
    // Choice gives a position in this list, so the cases depend on its order: "center" is 1,
    // "right" is 2, and "left" at 0 falls to the default.
    switch (p.Choice("titleAlignment", {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")})) {
    case 1:
        return Qt::AlignCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void ApplyColumns(TDBGrid* grid, forms::TProps& props)
{
    const QJsonValue columns = props.Take("columns");
    // An absent list leaves the grid's columns as they are, whereas an empty list goes on to
    // ClearColumns and adds none.
    if (columns.isUndefined())
        return;
    if (!columns.isArray())
        props.Fail(QStringLiteral("columns must be a list"));
    grid->ClearColumns();
    int n = 0;
    for (const QJsonValue& v : columns.toArray()) {
        // Built before the object check so that a failure names the column. Counting starts at 0:
        // the first entry reports as "column 0".
        forms::TProps p = props.Nested(v.toObject(), props.Where() + QStringLiteral(" column %1").arg(n++));
        if (!v.isObject())
            p.Fail(QStringLiteral("must be an object"));
        TColumn& c = grid->AddColumn(p.String("fieldName"));
        if (p.Has("title"))
            c.SetTitle(p.String("title"));
        if (p.Has("titleAlignment"))
            c.SetTitleAlignment(TitleAlignment(p));
        if (p.Has("minWidth"))
            c.SetMinWidth(p.Int("minWidth"));
        if (p.Has("width"))
            c.SetWidth(p.Int("width"));
        // Unlike the settings guarded by Has, this one and readOnly are set on every column, with
        // true standing for an absent key.
        c.SetVisible(p.Bool("visible", true));
        if (p.Bool("checkBox"))
            c.SetCheckBox(true, p.String("valueChecked", QStringLiteral("1")),
                          p.String("valueUnchecked", QStringLiteral("0")));
        c.SetReadOnly(p.Bool("readOnly", true));
        if (p.Has("footer")) {
            if (p.Choice("footer", {QStringLiteral("none"), QStringLiteral("count")}) == 1)
                c.SetFooter(TSummaryKind::Count, p.String("footerFormat"));
        }
        // Must stay after the last read of p; only the first leftover key is named.
        if (!p.Unused().isEmpty())
            p.Fail(QStringLiteral("unknown property %1").arg(p.Unused().first()));
    }
}

forms::TComponentKind GridKind()
{
    // For a parent that is no widget the cast gives null, and the grid is made without a parent.
    return {[](QObject* parent) -> QObject* { return new TDBGrid(qobject_cast<QWidget*>(parent)); },
            [](QObject* component, forms::TProps& p) {
                auto* grid = static_cast<TDBGrid*>(component);
                p.Bool("readOnly", true); // the grid never edits but its tick columns
                grid->SetRowSelect(p.Bool("rowSelect"));
                grid->verticalHeader()->setVisible(p.Bool("rowIndicator", true));
                grid->SetAutoWidth(p.Bool("autoWidth"));
                grid->SetFooterVisible(p.Bool("footer"));
                grid->SetSortOnTitleClick(p.Bool("sortOnTitleClick"));
                if (p.Has("titleFont")) {
                    forms::TProps f =
                        p.Nested(p.Take("titleFont").toObject(), p.Where() + QStringLiteral(" titleFont"));
                    // Changing a copy of the header's present font keeps its family and size; only
                    // the weight comes from the resource.
                    QFont font = grid->horizontalHeader()->font();
                    font.setBold(f.Bool("bold"));
                    grid->horizontalHeader()->setFont(font);
                    if (!f.Unused().isEmpty())
                        f.Fail(QStringLiteral("unknown property %1").arg(f.Unused().first()));
                }
                ApplyColumns(grid, p);
            },
            {},
            [](QObject* component, const QString& event) -> std::any {
                auto* grid = static_cast<TDBGrid*>(component);
                if (event == QLatin1String("OnDblClick"))
                    return forms::EventSlot(grid->OnDblClick);
                if (event == QLatin1String("OnTitleClick"))
                    return forms::EventSlot(grid->OnTitleClick);
                if (event == QLatin1String("OnDrawCell"))
                    return forms::EventSlot(grid->OnDrawCell);
                // An empty any marks an event name the grid does not have.
                return {};
            }};
}

} // namespace

void InitializeGridPack() { forms::RegisterComponentKind(QStringLiteral("dbGrid"), GridKind()); }

// Puts an empty kind under the same name instead of calling a separate removal function.
void FinalizeGridPack() { forms::RegisterComponentKind(QStringLiteral("dbGrid"), {}); }

} // namespace orvex::grid
