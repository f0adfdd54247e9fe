// Reads report layouts from JSON resource files.

#include "platform/forms/Properties.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace orvex::report {

using Props = forms::TProps;

// Turns a parsed layout into a filled Report. readReport() walks a report's settings, groups and
// bands, and readComponent() builds one component. A sub-report component leads from
// readComponent() back into readReport(), so one reader serves the whole nested layout, and the
// default font and the set of used names are shared by the main report and its sub-reports. The
// first mistake throws LayoutError and leaves the Report half filled.
class LayoutReader {
public:
    // m_wording hands Props a callback to fail(), so mistakes found inside Props carry the same
    // origin and place as those found here. The callback captures this, which ties it to the
    // address of this reader.
    explicit LayoutReader(QString origin)
        : m_origin(std::move(origin))
        , m_wording{QStringLiteral("\"%1\""), QStringLiteral("unknown property \"%1\""),
                    [this](const QString& where, const QString& what) { fail(where, what); }}
    {
    }
    // A copy would keep a callback bound to the first reader's address, and that reader may be
    // gone by the time it is called.
    LayoutReader(const LayoutReader&) = delete;
    LayoutReader& operator=(const LayoutReader&) = delete;

    // With main true, the page, output and default font are read from o. With main false, the
    // caller must have set r's page and name already, since a sub-report's object has no
    // properties for them.
    void readReport(Report& r, const QJsonObject& o, bool main);

private:
    [[noreturn]] void fail(const QString& where, const QString& what) const
    {
        // The three-argument arg() substitutes in one pass, so a "%1" inside a name taken from the
        // layout stays as it is.
        throw LayoutError(QStringLiteral("Report layout %1: %2: %3").arg(m_origin, where, what));
    }
    Props props(const QJsonObject& o, const QString& where) const { return Props(o, where, m_wording); }
    QRgb color(Props& p, const char* key, QRgb def) const;
    FontSpec font(Props& p, const char* key, const FontSpec& def) const;
    void readPage(Report& r, const QJsonObject& o);
    std::unique_ptr<Component> readComponent(Report& r, const QJsonObject& o, const QString& band);
    void remember(const QString& name, const QString& where);

    QString m_origin;
    Props::TWording m_wording;
    // Set from the main report's "defaultFont" before its bands are read. Sub-reports have no such
    // property and go on using this one.
    FontSpec m_defaultFont;
    // Upper-cased non-empty names of the report, groups, bands and components, those inside
    // sub-reports included.
    std::set<QString> m_names;
};

namespace {

// Matches the name exactly, case included. The result means something only while ok is true: an
// unknown name gives Detail as a mere filler, so the caller has to test ok first.
Band::Type bandType(const QString& s, bool& ok)
{
    static const std::pair<const char*, Band::Type> table[] = {{"title", Band::Type::Title},
                                                               {"pageHeader", Band::Type::PageHeader},
                                                               {"groupHeader", Band::Type::GroupHeader},
                                                               {"detail", Band::Type::Detail},
                                                               {"groupFooter", Band::Type::GroupFooter},
                                                               {"summary", Band::Type::Summary},
                                                               {"pageFooter", Band::Type::PageFooter}};
    ok = true;
    for (const auto& [name, type] : table)
        if (s == QLatin1String(name))
            return type;
    ok = false;
    return Band::Type::Detail;
}

} // namespace

// A missing key gives def, and "none" gives 0, a colour with alpha 0. Other strings go through
// QColor: "#336699" comes back as 0xff336699, opaque, so its alpha tells it from "none".
QRgb LayoutReader::color(Props& p, const char* key, QRgb def) const
{
    const QJsonValue v = p.Take(key);
    if (v.isUndefined())
        return def;
    // toString() gives an empty string for a value of another type, so a number or an object gets
    // past this test and is refused by the next one.
    if (v.toString() == QLatin1String("none"))
        return 0;
    if (!v.isString())
        p.Fail(QStringLiteral("\"%1\" must be a colour name or #rrggbb").arg(QLatin1String(key)));
    const QColor c = QColor::fromString(v.toString());
    if (!c.isValid())
        p.Fail(QStringLiteral("bad colour \"%1\"").arg(v.toString()));
    return c.rgba();
}

// Each property left out falls back to def, so a layout may change a single trait: with a bold 10
// point default, {"size": 14} gives bold 14.
FontSpec LayoutReader::font(Props& owner, const char* key, const FontSpec& def) const
{
    const QJsonValue v = owner.Take(key);
    if (v.isUndefined())
        return def;
    if (!v.isObject())
        owner.Fail(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    // Mistakes in the nested object are reported under the owner's place, as in "band detail,
    // component Total, font".
    const QString w = owner.Where() + QStringLiteral(", ") + QLatin1String(key);
    Props p = props(v.toObject(), w);
    p.Only({"name", "size", "bold", "italic", "underline", "color"});
    FontSpec f = def;
    f.Name = p.String("name", def.Name);
    f.Size = p.Number("size", def.Size);
    f.Bold = p.Bool("bold", def.Bold);
    f.Italic = p.Bool("italic", def.Italic);
    f.Underline = p.Bool("underline", def.Underline);
    f.Color = color(p, "color", def.Color);
    // The height of a text without one is derived from this size in readComponent(), so a size of
    // zero would also give a text with no height.
    if (f.Size <= 0)
        fail(w, QStringLiteral("size must be positive"));
    return f;
}

// Names are compared in upper case, so "Total" and "TOTAL" collide, also between a sub-report and
// its parent. An empty name is not recorded, which lets several bands or components go unnamed.
void LayoutReader::remember(const QString& name, const QString& where)
{
    if (name.isEmpty())
        return;
    if (!m_names.insert(name.toUpper()).second)
        fail(where, QStringLiteral("the name \"%1\" is used twice").arg(name));
}

// Starts from the named paper's size in millimetres, lets width and height override it, orders the
// two sides by the orientation and then checks the room left by the margins. Margins and a
// document name that are left out keep the values r.Page already has.
void LayoutReader::readPage(Report& r, const QJsonObject& o)
{
    const QString w = QStringLiteral("page set-up");
    Props p = props(o, w);
    p.Only({"paper", "width", "height", "orientation", "margins", "documentName"});
    const QString paper = p.String("paper", QStringLiteral("A4"));
    // These stay in force for "custom" paper when its width or height is not given.
    double width = 210.0, height = 297.0;
    if (paper == QLatin1String("A4")) {
        width = 210.0;
        height = 297.0;
    } else if (paper == QLatin1String("Letter")) {
        width = 215.9;
        height = 279.4;
    } else if (paper != QLatin1String("custom")) {
        fail(w, QStringLiteral("unknown paper \"%1\" (A4, Letter or custom)").arg(paper));
    }
    // An explicit side replaces that of a named paper too, and each side on its own.
    width = p.Number("width", width);
    height = p.Number("height", height);
    const QString orientation = p.String("orientation", QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        fail(w, QStringLiteral("orientation must be \"portrait\" or \"landscape\""));
    r.Page.Landscape = orientation == QLatin1String("landscape");
    // Width and height are the paper's; landscape turns it.
    const double shortSide = std::min(width, height), longSide = std::max(width, height);
    // The sides were sorted first, so the order in which the layout gives them has no effect: 297
    // by 210 with "portrait" is still 210 wide and 297 high.
    r.Page.PaperWidth = r.Page.Landscape ? longSide : shortSide;
    r.Page.PaperHeight = r.Page.Landscape ? shortSide : longSide;
    const QJsonValue m = p.Take("margins");
    if (m.isDouble()) {
        // One number sets all four margins. The object form below sets them singly and keeps those
        // it does not mention.
        r.Page.MarginTop = r.Page.MarginBottom = r.Page.MarginLeft = r.Page.MarginRight = m.toDouble();
    } else if (m.isObject()) {
        Props mp = props(m.toObject(), w + QStringLiteral(", margins"));
        mp.Only({"top", "bottom", "left", "right"});
        r.Page.MarginTop = mp.Number("top", r.Page.MarginTop);
        r.Page.MarginBottom = mp.Number("bottom", r.Page.MarginBottom);
        r.Page.MarginLeft = mp.Number("left", r.Page.MarginLeft);
        r.Page.MarginRight = mp.Number("right", r.Page.MarginRight);
    } else if (!m.isUndefined()) {
        fail(w, QStringLiteral("\"margins\" must be a number or an object"));
    }
    r.Page.DocumentName = p.String("documentName", r.Page.DocumentName);
    // No room at all is refused as well as negative room: on portrait A4, a top margin of 150 and
    // a bottom margin of 147 leave 297 - 150 - 147 = 0 and fail.
    if (r.Page.printableWidth() <= 0 || r.Page.PaperHeight - r.Page.MarginTop - r.Page.MarginBottom <= 0)
        fail(w, QStringLiteral("the margins leave no room to print"));
}

// Builds the component described by one JSON object and gives it to the caller to own. The type
// picks the branch that fills the properties of that type, and the lines after the branches set
// what the types have in common. r is the report the component belongs to: it supplies the page
// width and becomes the parent of a sub-report.
std::unique_ptr<Component> LayoutReader::readComponent(Report& r, const QJsonObject& o, const QString& band)
{
    // Type and name are read from o directly because the place text that Props is built with needs
    // them. A value that is not a string reads as empty here, and an empty type ends in the
    // unknown type branch.
    const QString type = o.value(QLatin1String("type")).toString();
    const QString name = o.value(QLatin1String("name")).toString();
    const QString w =
        QStringLiteral("band %1, component %2").arg(band, name.isEmpty() ? QStringLiteral("(%1)").arg(type) : name);
    Props p = props(o, w);
    remember(name, w);

    std::unique_ptr<Component> c;
    // Reads what the text types have in common. It takes its properties from this call's p, so
    // each branch that uses it also lists TEXT among its accepted names.
    auto text = [&](TextComponent& t) {
        t.Font = font(p, "font", m_defaultFont);
        const QString a = p.String("align", QStringLiteral("left"));
        if (a == QLatin1String("left"))
            t.Alignment = Align::Left;
        else if (a == QLatin1String("center"))
            t.Alignment = Align::Center;
        else if (a == QLatin1String("right"))
            t.Alignment = Align::Right;
        else
            fail(w, QStringLiteral("align must be left, center or right, not \"%1\"").arg(a));
        t.DisplayFormat = p.String("format");
        t.AutoSize = p.Bool("autoSize", false);
    };
// Macros, because each one expands to several items inside the braces of p.Only().
#define COMMON "type", "name", "left", "top", "width", "height", "visible", "stretchWithBand"
#define TEXT "font", "align", "format", "autoSize"
    if (type == QLatin1String("label")) {
        p.Only({COMMON, TEXT, "caption"});
        auto l = std::make_unique<Label>();
        text(*l);
        l->Caption = p.String("caption");
        c = std::move(l);
    } else if (type == QLatin1String("dbText") || type == QLatin1String("dbMemo")) {
        p.Only({COMMON, TEXT, "field", "pipeline", "suppressRepeated", "suppressGroup"});
        // A DBMemo is filled through its DBText base, so both types accept the same properties and
        // differ only in the class created.
        std::unique_ptr<DBText> d;
        if (type == QLatin1String("dbMemo"))
            d = std::make_unique<DBMemo>();
        else
            d = std::make_unique<DBText>();
        text(*d);
        d->DataField = p.String("field");
        d->DataPipeline = p.String("pipeline");
        d->SuppressRepeatedValues = p.Bool("suppressRepeated", false);
        d->SuppressGroup = p.String("suppressGroup");
        if (d->DataField.isEmpty())
            fail(w, QStringLiteral("no \"field\""));
        c = std::move(d);
    } else if (type == QLatin1String("dbCalc")) {
        p.Only({COMMON, TEXT, "field", "pipeline", "calc", "resetGroup"});
        auto d = std::make_unique<DBCalc>();
        text(*d);
        d->DataField = p.String("field");
        d->DataPipeline = p.String("pipeline");
        const QString calc = p.String("calc", QStringLiteral("sum"));
        if (calc == QLatin1String("sum"))
            d->CalcType = DBCalc::Calc::Sum;
        else if (calc == QLatin1String("count"))
            d->CalcType = DBCalc::Calc::Count;
        else
            fail(w, QStringLiteral("calc must be sum or count, not \"%1\"").arg(calc));
        d->ResetGroup = p.String("resetGroup");
        // A sum needs a field to add up, while a count does without one.
        if (d->DataField.isEmpty() && d->CalcType == DBCalc::Calc::Sum)
            fail(w, QStringLiteral("no \"field\""));
        c = std::move(d);
    } else if (type == QLatin1String("variable")) {
        p.Only({COMMON, TEXT, "value", "blankWhenZero"});
        auto v = std::make_unique<Variable>();
        text(*v);
        // Kept as a QVariant so that the JSON type survives: 5 stays a number and "5" stays a
        // string.
        v->Value = p.Take("value").toVariant();
        v->BlankWhenZero = p.Bool("blankWhenZero", false);
        c = std::move(v);
    } else if (type == QLatin1String("systemVariable")) {
        p.Only({COMMON, TEXT, "variable"});
        auto v = std::make_unique<SystemVariable>();
        text(*v);
        static const std::pair<const char*, SystemVariable::Var> vars[] = {
            {"printDate", SystemVariable::Var::PrintDate},         {"printTime", SystemVariable::Var::PrintTime},
            {"printDateTime", SystemVariable::Var::PrintDateTime}, {"pageNumber", SystemVariable::Var::PageNumber},
            {"pageCount", SystemVariable::Var::PageCount},         {"pageNofM", SystemVariable::Var::PageNofM}};
        const QString var = p.String("variable");
        bool found = false;
        for (const auto& [n, t] : vars)
            if (var == QLatin1String(n)) {
                v->VarType = t;
                found = true;
            }
        // A missing "variable" reads as an empty string, matches no entry and fails here too.
        if (!found)
            fail(w, QStringLiteral("unknown system variable \"%1\"").arg(var));
        c = std::move(v);
    } else if (type == QLatin1String("image")) {
        p.Only({COMMON, "file", "stretch", "keepAspect", "center"});
        auto i = std::make_unique<Image>();
        const QString file = p.String("file");
        // An image without a file is accepted. A file that is named but cannot be loaded stops the
        // reading.
        if (!file.isEmpty() && !i->Picture.load(file))
            fail(w, QStringLiteral("cannot read the picture \"%1\"").arg(file));
        i->Stretch = p.Bool("stretch", true);
        i->MaintainAspectRatio = p.Bool("keepAspect", false);
        i->Center = p.Bool("center", true);
        c = std::move(i);
    } else if (type == QLatin1String("line")) {
        p.Only({COMMON, "position", "weight", "color"});
        auto l = std::make_unique<Line>();
        const QString pos = p.String("position", QStringLiteral("top"));
        if (pos == QLatin1String("top"))
            l->Where = Line::Position::Top;
        else if (pos == QLatin1String("bottom"))
            l->Where = Line::Position::Bottom;
        else if (pos == QLatin1String("left"))
            l->Where = Line::Position::Left;
        else if (pos == QLatin1String("right"))
            l->Where = Line::Position::Right;
        else
            fail(w, QStringLiteral("position must be top, bottom, left or right"));
        l->Pen.Width = p.Number("weight", 0.75);
        l->Pen.Color = color(p, "color", 0xff000000);
        c = std::move(l);
    } else if (type == QLatin1String("shape")) {
        p.Only({COMMON, "fill", "outline", "weight", "color"});
        auto s = std::make_unique<Shape>();
        // Colours are 0xAARRGGBB: the default is an opaque white fill, and "none" turns it into
        // alpha 0.
        s->Brush = color(p, "fill", 0xffffffff);
        s->Outline = p.Bool("outline", true);
        s->Pen.Width = p.Number("weight", 0.75);
        s->Pen.Color = color(p, "color", 0xff000000);
        c = std::move(s);
    } else if (type == QLatin1String("chart")) {
        p.Only({COMMON, "pipeline", "categoryField", "categoryCaption", "series", "title", "font", "titleFont",
                "format", "valueLabels"});
        auto ch = std::make_unique<Chart>();
        ch->DataPipeline = p.String("pipeline");
        ch->CategoryField = p.String("categoryField");
        if (ch->CategoryField.isEmpty())
            fail(w, QStringLiteral("no \"categoryField\""));
        ch->CategoryCaption = p.String("categoryCaption");
        ch->Title = p.String("title");
        ch->Font = font(p, "font", m_defaultFont);
        // The title font starts from the chart's own font: with a 10 point font the title is bold
        // 12, and "titleFont" may then change single traits of that.
        FontSpec bolder = ch->Font;
        bolder.Bold = true;
        bolder.Size += 2;
        ch->TitleFont = font(p, "titleFont", bolder);
        ch->DisplayFormat = p.String("format");
        ch->ValueLabels = p.Bool("valueLabels", false);
        const QJsonValue series = p.Take("series");
        if (!series.isArray() || series.toArray().isEmpty())
            fail(w, QStringLiteral("\"series\" must be a list of at least one series"));
        for (const QJsonValue& sv : series.toArray()) {
            const QString sw = w + QStringLiteral(", series");
            if (!sv.isObject())
                fail(sw, QStringLiteral("a series must be an object"));
            Props sp = props(sv.toObject(), sw);
            sp.Only({"field", "caption"});
            ChartSeries s{sp.String("field"), sp.String("caption")};
            if (s.DataField.isEmpty())
                fail(sw, QStringLiteral("no \"field\""));
            // The field's name stands in for a missing caption, so Caption is never empty once the
            // series is stored.
            if (s.Caption.isEmpty())
                s.Caption = s.DataField;
            ch->Series.push_back(std::move(s));
        }
        c = std::move(ch);
    } else if (type == QLatin1String("subReport")) {
        p.Only({COMMON, "report"});
        auto s = std::make_unique<SubReport>();
        const QJsonValue inner = p.Take("report");
        if (!inner.isObject())
            fail(w, QStringLiteral("no \"report\" object"));
        // The inner report points back to r, so r must stay at this address while the sub-report
        // uses it. Copying Page works only because readReport() reads the page set-up before the
        // bands. The name has to be set before the call below, as the inner readReport() puts it
        // in its messages.
        s->m_report->m_parent = &r;
        s->m_report->Page = r.Page;
        s->m_report->Name = name;
        readReport(*s->m_report, inner.toObject(), false);
        c = std::move(s);
    } else {
        fail(w, QStringLiteral("unknown component type \"%1\"").arg(type));
    }
#undef COMMON
#undef TEXT
    c->Name = name;
    c->Left = p.Number("left", 0);
    c->Top = p.Number("top", 0);
    // A sub-report without a width takes the whole printable width, while the other types get 0.
    c->Width = p.Number("width", type == QLatin1String("subReport") ? r.Page.printableWidth() : 0);
    c->Height = p.Number("height", 0);
    c->Visible = p.Bool("visible", true);
    c->StretchWithBand = p.Bool("stretchWithBand", false);
    if (c->Width < 0 || c->Height < 0)
        fail(w, QStringLiteral("negative size"));
    // A missing size has become 0 by now, so this also catches a chart that gives none.
    if (c->kind() == ComponentKind::Chart && (c->Width == 0 || c->Height == 0))
        fail(w, QStringLiteral("a chart needs a width and a height"));
    // A text without a height gets room for one line: points turned into millimetres, plus 15 per
    // cent. A 10 point font gives 10 * 25.4 / 72 * 1.15, about 4.06 mm. This relies on the branch
    // above having read the font.
    if (auto* t = dynamic_cast<TextComponent*>(c.get()); t && c->Height == 0)
        c->Height = t->Font.Size * 25.4 / 72.0 * 1.15;
    return c;
}

// The order of the steps matters. The page and the default font come before the bands because
// components take values from them, and the groups come before the bands because group bands look
// theirs up by name. The checks on the pipeline come last, when it is known which bands and groups
// the report has.
void LayoutReader::readReport(Report& r, const QJsonObject& o, bool main)
{
    const QString where = main ? QStringLiteral("report") : QStringLiteral("sub-report %1").arg(r.Name);
    Props p = props(o, where);
    if (main) {
        p.Only({"name", "page", "pipeline", "beforePrint", "output", "defaultFont", "groups", "bands"});
        r.Name = p.String("name");
        remember(r.Name, where);
        const QJsonValue page = o.value(QLatin1String("page"));
        if (!page.isObject())
            fail(where, QStringLiteral("no \"page\" set-up"));
        readPage(r, page.toObject());
        const QJsonValue out = o.value(QLatin1String("output"));
        if (out.isObject()) {
            const QString w = QStringLiteral("output");
            Props op = props(out.toObject(), w);
            op.Only({"device", "allowPrintToFile", "fileName", "showPrintDialog", "thumbnails", "outline"});
            // The current device's name is the default, so a layout without "device" maps back to
            // r.DeviceType.
            const auto device = OutputDeviceNamed(op.String("device", OutputDeviceName(r.DeviceType)));
            if (!device)
                fail(w, QStringLiteral("device must be Screen, Printer or PDFFile"));
            r.DeviceType = *device;
            r.AllowPrintToFile = op.Bool("allowPrintToFile", r.AllowPrintToFile);
            r.DefaultFileName = op.String("fileName", r.DefaultFileName);
            r.ShowPrintDialog = op.Bool("showPrintDialog", r.ShowPrintDialog);
            r.PreviewThumbnails = op.Bool("thumbnails", r.PreviewThumbnails);
            r.Outline = op.Bool("outline", r.Outline);
        } else if (!out.isUndefined()) {
            fail(where, QStringLiteral("\"output\" must be an object"));
        }
        m_defaultFont = font(p, "defaultFont", FontSpec());
    } else {
        p.Only({"pipeline", "beforePrint", "groups", "bands"});
    }
    r.DataPipeline = p.String("pipeline");
    r.BeforePrint = p.String("beforePrint");

    // An entry that is not an object reads as an empty one and fails below for want of a name.
    const QJsonArray groups = o.value(QLatin1String("groups")).toArray();
    for (const QJsonValue& gv : groups) {
        const QJsonObject g = gv.toObject();
        const QString gname = g.value(QLatin1String("name")).toString();
        const QString w = QStringLiteral("group %1").arg(gname);
        Props gp = props(g, w);
        gp.Only({"name", "field", "outlineField", "keepTogether", "preventOrphans"});
        if (gname.isEmpty())
            fail(where, QStringLiteral("a group without a name"));
        remember(gname, w);
        auto grp = std::make_unique<Group>();
        grp->Name = gname;
        grp->BreakField = gp.String("field");
        if (grp->BreakField.isEmpty())
            fail(w, QStringLiteral("no break \"field\""));
        grp->OutlineField = gp.String("outlineField");
        grp->KeepTogether = gp.Bool("keepTogether", false);
        grp->PreventOrphans = gp.Bool("preventOrphans", false);
        // Bands keep plain pointers to their groups. They hold because m_groups owns each group
        // through a unique_ptr, so a group's address survives the growth of the vector.
        r.m_groups.push_back(std::move(grp));
    }

    const QJsonValue bandsValue = o.value(QLatin1String("bands"));
    if (!bandsValue.isArray())
        fail(where, QStringLiteral("no \"bands\" list"));
    for (const QJsonValue& bv : bandsValue.toArray()) {
        // An entry that is not an object reads as an empty one and fails below as an unknown band
        // type.
        const QJsonObject b = bv.toObject();
        const QString typeName = b.value(QLatin1String("type")).toString();
        QString bname = b.value(QLatin1String("name")).toString();
        const QString w = QStringLiteral("band %1").arg(bname.isEmpty() ? typeName : bname);
        Props bp = props(b, w);
        bp.Only({"type", "name", "group", "height", "stretch", "visible", "beforePrint", "components"});
        bool ok = false;
        const Band::Type type = bandType(typeName, ok);
        if (!ok)
            fail(w, QStringLiteral("unknown band type \"%1\"").arg(typeName));
        if (!main && (type == Band::Type::PageHeader || type == Band::Type::PageFooter))
            fail(w, QStringLiteral("a sub-report printed inline has no page header or footer"));
        remember(bname, w);
        auto band = std::make_unique<Band>(type, r);
        band->Name = bname;
        band->Height = bp.Number("height", 0);
        band->Stretch = bp.Bool("stretch", false);
        band->Visible = bp.Bool("visible", true);
        band->BeforePrint = bp.String("beforePrint");
        if (band->Height < 0)
            fail(w, QStringLiteral("negative height"));
        if (type == Band::Type::GroupHeader || type == Band::Type::GroupFooter) {
            const QString gname = bp.String("group");
            Group* grp = nullptr;
            // remember() has refused names that differ only in case, so one group at most is
            // expected to match. A missing "group" matches none, since groups must have a name.
            for (auto& g : r.m_groups)
                if (g->Name.compare(gname, Qt::CaseInsensitive) == 0)
                    grp = g.get();
            if (!grp)
                fail(w, QStringLiteral("unknown group \"%1\"").arg(gname));
            // A reference to the group's own pointer, so the assignment below fills the group. A
            // pointer already set means a second header or footer for the same group. The group
            // does not own the band: r.m_bands does, from the push_back at the end of this loop.
            Band*& slot = type == Band::Type::GroupHeader ? grp->Header : grp->Footer;
            if (slot)
                fail(w, QStringLiteral("group %1 already has this band").arg(gname));
            slot = band.get();
            band->m_group = grp;
        } else if (b.contains(QLatin1String("group"))) {
            fail(w, QStringLiteral("only group headers and footers belong to a group"));
        } else if (r.band(type)) {
            fail(w, QStringLiteral("the report already has a %1 band").arg(typeName));
        }
        const QString bandLabel = bname.isEmpty() ? typeName : bname;
        for (const QJsonValue& cv : b.value(QLatin1String("components")).toArray()) {
            if (!cv.isObject())
                fail(w, QStringLiteral("a component must be an object"));
            band->add(readComponent(r, cv.toObject(), bandLabel));
        }
        r.m_bands.push_back(std::move(band));
    }
    // After this loop each group has both its Header and its Footer set, so later code can count
    // on the two pointers. The bands added here come after those of the layout in m_bands.
    for (const auto& g : r.m_groups) {
        for (Band::Type t : {Band::Type::GroupHeader, Band::Type::GroupFooter}) {
            Band*& slot = t == Band::Type::GroupHeader ? g->Header : g->Footer;
            if (!slot) {
                // A group without a header or footer band has an empty one.
                auto band = std::make_unique<Band>(t, r);
                band->m_group = g.get();
                slot = band.get();
                r.m_bands.push_back(std::move(band));
            }
        }
    }
    // A report with neither a detail band nor groups may do without a pipeline.
    if (r.DataPipeline.isEmpty() && r.band(Band::Type::Detail))
        fail(where, QStringLiteral("a detail band needs a \"pipeline\""));
    if (!r.m_groups.empty() && r.DataPipeline.isEmpty())
        fail(QStringLiteral("group %1").arg(r.m_groups.front()->Name), QStringLiteral("groups need a pipeline"));
}

// Takes JSON text and returns the finished report, or throws LayoutError. origin serves to name
// the source in messages. The Report is made on the heap before reading because sub-reports keep
// its address, and returning the unique_ptr does not move the object.
std::unique_ptr<Report> Report::fromJson(const QByteArray& json, const QString& origin)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        throw LayoutError(QStringLiteral("Report layout %1: not valid JSON at offset %2: %3")
                              .arg(origin)
                              .arg(err.offset)
                              .arg(err.errorString()));
    if (!doc.isObject())
        throw LayoutError(QStringLiteral("Report layout %1: not a JSON object").arg(origin));
    auto r = std::make_unique<Report>();
    LayoutReader(origin).readReport(*r, doc.object(), true);
    return r;
}

// The path doubles as the origin, so messages about the content name the file as well.
std::unique_ptr<Report> Report::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("Report layout %1: cannot be read (%2)").arg(path, f.errorString()));
    return fromJson(f.readAll(), path);
}

} // namespace orvex::report
