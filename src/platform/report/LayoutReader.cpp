// Reads report layouts from JSON resource files.

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace orvex::report {

class LayoutReader {
public:
    explicit LayoutReader(QString origin)
        : m_origin(std::move(origin))
    {
    }

    void readReport(Report& r, const QJsonObject& o, bool main);

private:
    [[noreturn]] void fail(const QString& where, const QString& what) const
    {
        throw LayoutError(QStringLiteral("Report layout %1: %2: %3").arg(m_origin, where, what));
    }
    void checkKeys(const QJsonObject& o, const QString& where, std::initializer_list<const char*> allowed) const;
    double number(const QJsonObject& o, const char* key, const QString& where, double def) const;
    bool boolean(const QJsonObject& o, const char* key, const QString& where, bool def) const;
    QString string(const QJsonObject& o, const char* key, const QString& where, const QString& def = QString()) const;
    QRgb color(const QJsonValue& v, const QString& where, QRgb def) const;
    FontSpec font(const QJsonValue& v, const QString& where, const FontSpec& def) const;
    void readPage(Report& r, const QJsonObject& o);
    std::unique_ptr<Component> readComponent(Report& r, const QJsonObject& o, const QString& band);
    void remember(const QString& name, const QString& where);

    QString m_origin;
    FontSpec m_defaultFont;
    std::set<QString> m_names;
};

namespace {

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

void LayoutReader::checkKeys(const QJsonObject& o, const QString& where,
                             std::initializer_list<const char*> allowed) const
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = false;
        for (const char* a : allowed)
            known = known || it.key() == QLatin1String(a);
        if (!known)
            fail(where, QStringLiteral("unknown property \"%1\"").arg(it.key()));
    }
}

double LayoutReader::number(const QJsonObject& o, const char* key, const QString& where, double def) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isDouble())
        fail(where, QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return v.toDouble();
}

bool LayoutReader::boolean(const QJsonObject& o, const char* key, const QString& where, bool def) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isBool())
        fail(where, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

QString LayoutReader::string(const QJsonObject& o, const char* key, const QString& where, const QString& def) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isString())
        fail(where, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

QRgb LayoutReader::color(const QJsonValue& v, const QString& where, QRgb def) const
{
    if (v.isUndefined())
        return def;
    if (v.toString() == QLatin1String("none"))
        return 0;
    const QColor c = QColor::fromString(v.toString());
    if (!v.isString() || !c.isValid())
        fail(where, QStringLiteral("bad colour \"%1\"").arg(v.toString()));
    return c.rgba();
}

FontSpec LayoutReader::font(const QJsonValue& v, const QString& where, const FontSpec& def) const
{
    if (v.isUndefined())
        return def;
    if (!v.isObject())
        fail(where, QStringLiteral("\"font\" must be an object"));
    const QJsonObject o = v.toObject();
    const QString w = where + QStringLiteral(", font");
    checkKeys(o, w, {"name", "size", "bold", "italic", "underline", "color"});
    FontSpec f = def;
    f.Name = string(o, "name", w, def.Name);
    f.Size = number(o, "size", w, def.Size);
    f.Bold = boolean(o, "bold", w, def.Bold);
    f.Italic = boolean(o, "italic", w, def.Italic);
    f.Underline = boolean(o, "underline", w, def.Underline);
    f.Color = color(o.value(QLatin1String("color")), w, def.Color);
    if (f.Size <= 0)
        fail(w, QStringLiteral("size must be positive"));
    return f;
}

void LayoutReader::remember(const QString& name, const QString& where)
{
    if (name.isEmpty())
        return;
    if (!m_names.insert(name.toUpper()).second)
        fail(where, QStringLiteral("the name \"%1\" is used twice").arg(name));
}

void LayoutReader::readPage(Report& r, const QJsonObject& o)
{
    const QString w = QStringLiteral("page set-up");
    checkKeys(o, w, {"paper", "width", "height", "orientation", "margins", "documentName"});
    const QString paper = string(o, "paper", w, QStringLiteral("A4"));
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
    width = number(o, "width", w, width);
    height = number(o, "height", w, height);
    const QString orientation = string(o, "orientation", w, QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        fail(w, QStringLiteral("orientation must be \"portrait\" or \"landscape\""));
    r.Page.Landscape = orientation == QLatin1String("landscape");
    // Width and height are the paper's; landscape turns it.
    const double shortSide = std::min(width, height), longSide = std::max(width, height);
    r.Page.PaperWidth = r.Page.Landscape ? longSide : shortSide;
    r.Page.PaperHeight = r.Page.Landscape ? shortSide : longSide;
    const QJsonValue m = o.value(QLatin1String("margins"));
    if (m.isDouble()) {
        r.Page.MarginTop = r.Page.MarginBottom = r.Page.MarginLeft = r.Page.MarginRight = m.toDouble();
    } else if (m.isObject()) {
        const QJsonObject mo = m.toObject();
        const QString mw = w + QStringLiteral(", margins");
        checkKeys(mo, mw, {"top", "bottom", "left", "right"});
        r.Page.MarginTop = number(mo, "top", mw, r.Page.MarginTop);
        r.Page.MarginBottom = number(mo, "bottom", mw, r.Page.MarginBottom);
        r.Page.MarginLeft = number(mo, "left", mw, r.Page.MarginLeft);
        r.Page.MarginRight = number(mo, "right", mw, r.Page.MarginRight);
    } else if (!m.isUndefined()) {
        fail(w, QStringLiteral("\"margins\" must be a number or an object"));
    }
    r.Page.DocumentName = string(o, "documentName", w, r.Page.DocumentName);
    if (r.Page.printableWidth() <= 0 || r.Page.PaperHeight - r.Page.MarginTop - r.Page.MarginBottom <= 0)
        fail(w, QStringLiteral("the margins leave no room to print"));
}

std::unique_ptr<Component> LayoutReader::readComponent(Report& r, const QJsonObject& o, const QString& band)
{
    const QString type = o.value(QLatin1String("type")).toString();
    const QString name = o.value(QLatin1String("name")).toString();
    const QString w =
        QStringLiteral("band %1, component %2").arg(band, name.isEmpty() ? QStringLiteral("(%1)").arg(type) : name);
    remember(name, w);

    std::unique_ptr<Component> c;
    auto text = [&](TextComponent& t) {
        t.Font = font(o.value(QLatin1String("font")), w, m_defaultFont);
        const QString a = string(o, "align", w, QStringLiteral("left"));
        if (a == QLatin1String("left"))
            t.Alignment = Align::Left;
        else if (a == QLatin1String("center"))
            t.Alignment = Align::Center;
        else if (a == QLatin1String("right"))
            t.Alignment = Align::Right;
        else
            fail(w, QStringLiteral("align must be left, center or right, not \"%1\"").arg(a));
        t.DisplayFormat = string(o, "format", w);
        t.AutoSize = boolean(o, "autoSize", w, false);
    };
#define COMMON "type", "name", "left", "top", "width", "height", "visible", "stretchWithBand"
#define TEXT "font", "align", "format", "autoSize"
    if (type == QLatin1String("label")) {
        checkKeys(o, w, {COMMON, TEXT, "caption"});
        auto l = std::make_unique<Label>();
        text(*l);
        l->Caption = string(o, "caption", w);
        c = std::move(l);
    } else if (type == QLatin1String("dbText") || type == QLatin1String("dbMemo")) {
        checkKeys(o, w, {COMMON, TEXT, "field", "pipeline", "suppressRepeated", "suppressGroup"});
        std::unique_ptr<DBText> d;
        if (type == QLatin1String("dbMemo"))
            d = std::make_unique<DBMemo>();
        else
            d = std::make_unique<DBText>();
        text(*d);
        d->DataField = string(o, "field", w);
        d->DataPipeline = string(o, "pipeline", w);
        d->SuppressRepeatedValues = boolean(o, "suppressRepeated", w, false);
        d->SuppressGroup = string(o, "suppressGroup", w);
        if (d->DataField.isEmpty())
            fail(w, QStringLiteral("no \"field\""));
        c = std::move(d);
    } else if (type == QLatin1String("dbCalc")) {
        checkKeys(o, w, {COMMON, TEXT, "field", "pipeline", "calc", "resetGroup"});
        auto d = std::make_unique<DBCalc>();
        text(*d);
        d->DataField = string(o, "field", w);
        d->DataPipeline = string(o, "pipeline", w);
        const QString calc = string(o, "calc", w, QStringLiteral("sum"));
        if (calc == QLatin1String("sum"))
            d->CalcType = DBCalc::Calc::Sum;
        else if (calc == QLatin1String("count"))
            d->CalcType = DBCalc::Calc::Count;
        else
            fail(w, QStringLiteral("calc must be sum or count, not \"%1\"").arg(calc));
        d->ResetGroup = string(o, "resetGroup", w);
        if (d->DataField.isEmpty() && d->CalcType == DBCalc::Calc::Sum)
            fail(w, QStringLiteral("no \"field\""));
        c = std::move(d);
    } else if (type == QLatin1String("variable")) {
        checkKeys(o, w, {COMMON, TEXT, "value", "blankWhenZero"});
        auto v = std::make_unique<Variable>();
        text(*v);
        v->Value = o.value(QLatin1String("value")).toVariant();
        v->BlankWhenZero = boolean(o, "blankWhenZero", w, false);
        c = std::move(v);
    } else if (type == QLatin1String("systemVariable")) {
        checkKeys(o, w, {COMMON, TEXT, "variable"});
        auto v = std::make_unique<SystemVariable>();
        text(*v);
        static const std::pair<const char*, SystemVariable::Var> vars[] = {
            {"printDate", SystemVariable::Var::PrintDate},         {"printTime", SystemVariable::Var::PrintTime},
            {"printDateTime", SystemVariable::Var::PrintDateTime}, {"pageNumber", SystemVariable::Var::PageNumber},
            {"pageCount", SystemVariable::Var::PageCount},         {"pageNofM", SystemVariable::Var::PageNofM}};
        const QString var = string(o, "variable", w);
        bool found = false;
        for (const auto& [n, t] : vars)
            if (var == QLatin1String(n)) {
                v->VarType = t;
                found = true;
            }
        if (!found)
            fail(w, QStringLiteral("unknown system variable \"%1\"").arg(var));
        c = std::move(v);
    } else if (type == QLatin1String("image")) {
        checkKeys(o, w, {COMMON, "file", "stretch", "keepAspect", "center"});
        auto i = std::make_unique<Image>();
        const QString file = string(o, "file", w);
        if (!file.isEmpty() && !i->Picture.load(file))
            fail(w, QStringLiteral("cannot read the picture \"%1\"").arg(file));
        i->Stretch = boolean(o, "stretch", w, true);
        i->MaintainAspectRatio = boolean(o, "keepAspect", w, false);
        i->Center = boolean(o, "center", w, true);
        c = std::move(i);
    } else if (type == QLatin1String("line")) {
        checkKeys(o, w, {COMMON, "position", "weight", "color"});
        auto l = std::make_unique<Line>();
        const QString pos = string(o, "position", w, QStringLiteral("top"));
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
        l->Pen.Width = number(o, "weight", w, 0.75);
        l->Pen.Color = color(o.value(QLatin1String("color")), w, 0xff000000);
        c = std::move(l);
    } else if (type == QLatin1String("shape")) {
        checkKeys(o, w, {COMMON, "fill", "outline", "weight", "color"});
        auto s = std::make_unique<Shape>();
        s->Brush = color(o.value(QLatin1String("fill")), w, 0xffffffff);
        s->Outline = boolean(o, "outline", w, true);
        s->Pen.Width = number(o, "weight", w, 0.75);
        s->Pen.Color = color(o.value(QLatin1String("color")), w, 0xff000000);
        c = std::move(s);
    } else if (type == QLatin1String("chart")) {
        checkKeys(o, w,
                  {COMMON, "pipeline", "categoryField", "categoryCaption", "series", "title", "font", "titleFont",
                   "format", "valueLabels"});
        auto ch = std::make_unique<Chart>();
        ch->DataPipeline = string(o, "pipeline", w);
        ch->CategoryField = string(o, "categoryField", w);
        if (ch->CategoryField.isEmpty())
            fail(w, QStringLiteral("no \"categoryField\""));
        ch->CategoryCaption = string(o, "categoryCaption", w);
        ch->Title = string(o, "title", w);
        ch->Font = font(o.value(QLatin1String("font")), w, m_defaultFont);
        FontSpec bolder = ch->Font;
        bolder.Bold = true;
        bolder.Size += 2;
        ch->TitleFont = font(o.value(QLatin1String("titleFont")), w, bolder);
        ch->DisplayFormat = string(o, "format", w);
        ch->ValueLabels = boolean(o, "valueLabels", w, false);
        const QJsonValue series = o.value(QLatin1String("series"));
        if (!series.isArray() || series.toArray().isEmpty())
            fail(w, QStringLiteral("\"series\" must be a list of at least one series"));
        for (const QJsonValue& sv : series.toArray()) {
            const QString sw = w + QStringLiteral(", series");
            if (!sv.isObject())
                fail(sw, QStringLiteral("a series must be an object"));
            const QJsonObject so = sv.toObject();
            checkKeys(so, sw, {"field", "caption"});
            ChartSeries s{string(so, "field", sw), string(so, "caption", sw)};
            if (s.DataField.isEmpty())
                fail(sw, QStringLiteral("no \"field\""));
            if (s.Caption.isEmpty())
                s.Caption = s.DataField;
            ch->Series.push_back(std::move(s));
        }
        c = std::move(ch);
    } else if (type == QLatin1String("subReport")) {
        checkKeys(o, w, {COMMON, "report"});
        auto s = std::make_unique<SubReport>();
        const QJsonValue inner = o.value(QLatin1String("report"));
        if (!inner.isObject())
            fail(w, QStringLiteral("no \"report\" object"));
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
    c->Left = number(o, "left", w, 0);
    c->Top = number(o, "top", w, 0);
    c->Width = number(o, "width", w, type == QLatin1String("subReport") ? r.Page.printableWidth() : 0);
    c->Height = number(o, "height", w, 0);
    c->Visible = boolean(o, "visible", w, true);
    c->StretchWithBand = boolean(o, "stretchWithBand", w, false);
    if (c->Width < 0 || c->Height < 0)
        fail(w, QStringLiteral("negative size"));
    if (c->kind() == ComponentKind::Chart && (c->Width == 0 || c->Height == 0))
        fail(w, QStringLiteral("a chart needs a width and a height"));
    if (auto* t = dynamic_cast<TextComponent*>(c.get()); t && c->Height == 0)
        c->Height = t->Font.Size * 25.4 / 72.0 * 1.15;
    return c;
}

void LayoutReader::readReport(Report& r, const QJsonObject& o, bool main)
{
    const QString where = main ? QStringLiteral("report") : QStringLiteral("sub-report %1").arg(r.Name);
    if (main) {
        checkKeys(o, where, {"name", "page", "pipeline", "beforePrint", "output", "defaultFont", "groups", "bands"});
        r.Name = string(o, "name", where);
        remember(r.Name, where);
        const QJsonValue page = o.value(QLatin1String("page"));
        if (!page.isObject())
            fail(where, QStringLiteral("no \"page\" set-up"));
        readPage(r, page.toObject());
        const QJsonValue out = o.value(QLatin1String("output"));
        if (out.isObject()) {
            const QJsonObject oo = out.toObject();
            const QString w = QStringLiteral("output");
            checkKeys(oo, w, {"device", "allowPrintToFile", "fileName", "showPrintDialog", "thumbnails", "outline"});
            const auto device = OutputDeviceNamed(string(oo, "device", w, OutputDeviceName(r.DeviceType)));
            if (!device)
                fail(w, QStringLiteral("device must be Screen, Printer or PDFFile"));
            r.DeviceType = *device;
            r.AllowPrintToFile = boolean(oo, "allowPrintToFile", w, r.AllowPrintToFile);
            r.DefaultFileName = string(oo, "fileName", w, r.DefaultFileName);
            r.ShowPrintDialog = boolean(oo, "showPrintDialog", w, r.ShowPrintDialog);
            r.PreviewThumbnails = boolean(oo, "thumbnails", w, r.PreviewThumbnails);
            r.Outline = boolean(oo, "outline", w, r.Outline);
        } else if (!out.isUndefined()) {
            fail(where, QStringLiteral("\"output\" must be an object"));
        }
        m_defaultFont = font(o.value(QLatin1String("defaultFont")), where, FontSpec());
    } else {
        checkKeys(o, where, {"pipeline", "beforePrint", "groups", "bands"});
    }
    r.DataPipeline = string(o, "pipeline", where);
    r.BeforePrint = string(o, "beforePrint", where);

    const QJsonArray groups = o.value(QLatin1String("groups")).toArray();
    for (const QJsonValue& gv : groups) {
        const QJsonObject g = gv.toObject();
        const QString gname = g.value(QLatin1String("name")).toString();
        const QString w = QStringLiteral("group %1").arg(gname);
        checkKeys(g, w, {"name", "field", "outlineField", "keepTogether", "preventOrphans"});
        if (gname.isEmpty())
            fail(where, QStringLiteral("a group without a name"));
        remember(gname, w);
        auto grp = std::make_unique<Group>();
        grp->Name = gname;
        grp->BreakField = string(g, "field", w);
        if (grp->BreakField.isEmpty())
            fail(w, QStringLiteral("no break \"field\""));
        grp->OutlineField = string(g, "outlineField", w);
        grp->KeepTogether = boolean(g, "keepTogether", w, false);
        grp->PreventOrphans = boolean(g, "preventOrphans", w, false);
        r.m_groups.push_back(std::move(grp));
    }

    const QJsonValue bandsValue = o.value(QLatin1String("bands"));
    if (!bandsValue.isArray())
        fail(where, QStringLiteral("no \"bands\" list"));
    for (const QJsonValue& bv : bandsValue.toArray()) {
        const QJsonObject b = bv.toObject();
        const QString typeName = b.value(QLatin1String("type")).toString();
        QString bname = b.value(QLatin1String("name")).toString();
        const QString w = QStringLiteral("band %1").arg(bname.isEmpty() ? typeName : bname);
        checkKeys(b, w, {"type", "name", "group", "height", "stretch", "visible", "beforePrint", "components"});
        bool ok = false;
        const Band::Type type = bandType(typeName, ok);
        if (!ok)
            fail(w, QStringLiteral("unknown band type \"%1\"").arg(typeName));
        if (!main && (type == Band::Type::PageHeader || type == Band::Type::PageFooter))
            fail(w, QStringLiteral("a sub-report printed inline has no page header or footer"));
        remember(bname, w);
        auto band = std::make_unique<Band>(type, r);
        band->Name = bname;
        band->Height = number(b, "height", w, 0);
        band->Stretch = boolean(b, "stretch", w, false);
        band->Visible = boolean(b, "visible", w, true);
        band->BeforePrint = string(b, "beforePrint", w);
        if (band->Height < 0)
            fail(w, QStringLiteral("negative height"));
        if (type == Band::Type::GroupHeader || type == Band::Type::GroupFooter) {
            const QString gname = string(b, "group", w);
            Group* grp = nullptr;
            for (auto& g : r.m_groups)
                if (g->Name.compare(gname, Qt::CaseInsensitive) == 0)
                    grp = g.get();
            if (!grp)
                fail(w, QStringLiteral("unknown group \"%1\"").arg(gname));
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
    if (r.DataPipeline.isEmpty() && r.band(Band::Type::Detail))
        fail(where, QStringLiteral("a detail band needs a \"pipeline\""));
    if (!r.m_groups.empty() && r.DataPipeline.isEmpty())
        fail(QStringLiteral("group %1").arg(r.m_groups.front()->Name), QStringLiteral("groups need a pipeline"));
}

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

std::unique_ptr<Report> Report::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("Report layout %1: cannot be read (%2)").arg(path, f.errorString()));
    return fromJson(f.readAll(), path);
}

} // namespace orvex::report
