#pragma once
// The printable components of a band. Positions and sizes are millimetres
// from the band's top-left corner. Handlers change them while the report
// prints (captions, pictures, variable values, visibility).

#include "platform/report/DisplayList.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <QStringList>

#include <memory>
#include <vector>

namespace orvex::report {

class Band;
class Report;

enum class ComponentKind {
    Label,
    DBText,
    DBMemo,
    Image,
    Line,
    Shape,
    DBCalc,
    Variable,
    SystemVariable,
    SubReport,
    Chart
};

// A layout element with a name that handlers receive as sender.
class ReportObject {
public:
    virtual ~ReportObject() = default;
    QString Name;
};

class Component : public ReportObject {
public:
    explicit Component(ComponentKind kind)
        : m_kind(kind)
    {
    }
    ComponentKind kind() const { return m_kind; }
    Band* band() const { return m_band; }

    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    // Lines and shapes: grow to the bottom of a band that grew.
    bool StretchWithBand = false;

private:
    friend class Band;
    ComponentKind m_kind;
    Band* m_band = nullptr;
};

class TextComponent : public Component {
public:
    using Component::Component;
    FontSpec Font;
    Align Alignment = Align::Left;
    QString DisplayFormat; // number mask; empty: the value as delivered
    // The text is clipped to its box; a text with a DisplayFormat (a
    // figure) is drawn smaller instead, until it fits. With AutoSize the box grows to the
    // text instead: to the right when left-aligned, to the left when
    // right-aligned, both ways when centred, never past the band's width
    // (it moves back inside; what still does not fit is clipped).
    bool AutoSize = false;
};

class Label : public TextComponent {
public:
    Label()
        : TextComponent(ComponentKind::Label)
    {
    }
    QString Caption;
};

// A field of a pipeline (the report's own unless DataPipeline names another).
class DBText : public TextComponent {
public:
    DBText()
        : TextComponent(ComponentKind::DBText)
    {
    }
    QString DataPipeline;
    QString DataField;
    // Printed only when the value changes; printed again at the top of each
    // page and when its group starts: the group named by SuppressGroup, else
    // the group that breaks on DataField, else any group.
    bool SuppressRepeatedValues = false;
    QString SuppressGroup;

protected:
    explicit DBText(ComponentKind k)
        : TextComponent(k)
    {
    }
};

// A field's text wrapped at word boundaries over the component's width,
// empty lines kept; the band grows to show it all.
class DBMemo : public DBText {
public:
    DBMemo()
        : DBText(ComponentKind::DBMemo)
    {
    }
};

class Image : public Component {
public:
    Image()
        : Component(ComponentKind::Image)
    {
    }
    QImage Picture; // set by a handler or loaded from the layout
    bool Stretch = true; // fill the box without keeping proportions
    bool MaintainAspectRatio = false;
    bool Center = true;
};

class Line : public Component {
public:
    enum class Position { Top, Bottom, Left, Right };
    Line()
        : Component(ComponentKind::Line)
    {
    }
    Position Where = Position::Top;
    PenSpec Pen;
};

class Shape : public Component {
public:
    Shape()
        : Component(ComponentKind::Shape)
    {
    }
    QRgb Brush = 0xffc0c0c0; // alpha 0: not filled
    bool Outline = false;
    PenSpec Pen;
};

// A running sum (or count) of a pipeline field over the report's rows,
// reset when its group starts (over the whole report without one).
class DBCalc : public TextComponent {
public:
    enum class Calc { Sum, Count };
    DBCalc()
        : TextComponent(ComponentKind::DBCalc)
    {
    }
    QString DataPipeline;
    QString DataField;
    Calc CalcType = Calc::Sum;
    QString ResetGroup;
    double Value() const { return m_value; }

private:
    friend class Generator;
    double m_value = 0;
};

// A value set by handlers while the report prints. Numbers go through
// DisplayFormat; zero prints unless BlankWhenZero.
class Variable : public TextComponent {
public:
    Variable()
        : TextComponent(ComponentKind::Variable)
    {
    }
    QVariant Value;
    bool BlankWhenZero = false;
};

class SystemVariable : public TextComponent {
public:
    enum class Var { PrintDate, PrintTime, PrintDateTime, PageNumber, PageCount, PageNofM };
    SystemVariable()
        : TextComponent(ComponentKind::SystemVariable)
    {
    }
    Var VarType = Var::PageNofM;
};

// Another report printed inline, in the same job, over its own pipeline,
// from the component's top within the band on. Its pages are the parent's.
class SubReport : public Component {
public:
    SubReport();
    ~SubReport() override;
    Report& report() const { return *m_report; }

private:
    friend class LayoutReader;
    std::unique_ptr<Report> m_report;
};

// What a chart drew: one category per row of its pipeline, in the rows'
// order, and Values[s][c], the value of series s in category c.
struct ChartData {
    QStringList Categories;
    std::vector<std::vector<double>> Values;
};

struct ChartSeries {
    QString DataField;
    QString Caption; // in the legend
};

// A bar chart of a pipeline's rows (the report's own unless DataPipeline
// names another): a group of bars for each row, named by CategoryField,
// one bar per series in the colours of ChartColor, over a value axis with
// gridlines labelled through DisplayFormat; a title and a legend above.
// It reads its pipeline from the first row whenever it prints (a report
// still printing that pipeline goes on where it was). Within its band it
// flows like a sub-report: below what the band printed before it, and on a
// page of its own when it does not fit the rest of the page; never taller
// than a page's room. A pipeline without rows prints no chart.
class Chart : public Component {
public:
    Chart()
        : Component(ComponentKind::Chart)
    {
    }
    QString DataPipeline;
    QString CategoryField;
    QString CategoryCaption; // under the category labels; none when empty
    std::vector<ChartSeries> Series;
    QString Title; // handlers may change it
    FontSpec Font; // labels and legend
    FontSpec TitleFont;
    QString DisplayFormat; // number mask of the value axis and labels
    // Each bar's value (but zeros) at its end, through DisplayFormat, in a
    // font a point smaller than Font, smaller still when the widest value
    // is wider than a bar; none below 4 points.
    bool ValueLabels = false;
    // The rows as the chart last printed them.
    const ChartData& Data() const { return m_data; }

private:
    friend class Generator;
    ChartData m_data;
};

} // namespace orvex::report
