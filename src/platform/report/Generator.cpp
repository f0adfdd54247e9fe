/*
 * Lays out a report's bands on the pages of a document while reading rows from its pipelines.
 * proceed() takes a run through the phases Start, Rows, Summary and Done, and can return between
 * two rows or when sources must be opened first. Names are bound to field indexes before the bands
 * that use them print; after that, each row is compared with the one before it to decide which
 * group footers and headers go around the detail band. Bands reach the page through printBand(),
 * which fires the band's event, measures it, breaks the page if needed and places its components.
 * Components read the current row through the pipeline's record, a pointer into a cursor's
 * buffers, so records are cleared before the cursors go.
 */
#include "platform/report/Generator.h"

#include "platform/report/ChartLayout.h"
#include "platform/report/Formatting.h"
#include "platform/report/ReportError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex::report {

namespace {

// Names the place in the layout for error messages; a band or component without a name still gives
// a readable text.
QString where(const Band& b, const Component* c = nullptr)
{
    QString w = QStringLiteral("band %1").arg(b.Name.isEmpty() ? QStringLiteral("(unnamed)") : b.Name);
    if (c)
        w += QStringLiteral(", component %1").arg(c->Name.isEmpty() ? QStringLiteral("(unnamed)") : c->Name);
    return w;
}

QString reportName(const Report& r) { return r.root().Name.isEmpty() ? QStringLiteral("(unnamed)") : r.root().Name; }

LayoutError missingField(const Report& r, const QString& where, const Pipeline& p, const QString& field)
{
    return LayoutError(QStringLiteral("Report layout %1: %2: pipeline %3 has no field \"%4\"")
                           .arg(reportName(r), where, p.name(), field));
}

// A value as the name of a group or a chart's category.
QString nameText(const QVariant& v)
{
    // simplified() also turns line breaks and runs of spaces into single spaces, so a value of
    // blanks only counts as empty and gets the placeholder.
    QString name = DisplayText(v, QString()).simplified();
    if (name.isEmpty())
        name = QStringLiteral("(em branco)");
    return name;
}

// Text that converts to a number counts too: "0.00" is zero, while "abc" or an invalid value
// leaves ok false and is not.
bool isZero(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d == 0.0;
}

} // namespace

// ---- Cursor ---------------------------------------------------------------

void Generator::Cursor::start()
{
    // Rewinds the source and loads one row at once, so that ahead.front() is the current row
    // whenever the source has rows. This also serves a second reading of the same rows.
    ahead.clear();
    previous.clear();
    consumed = false;
    read = 0;
    source->first();
    fetch();
}

bool Generator::Cursor::fetch()
{
    // Checked for every row read, so that a long read-ahead through a group can be cancelled too,
    // not only the printing.
    if (root->CancelRequested())
        throw Cancelled();
    if (source->eof())
        return false;
    // The row is copied out before the source moves on: printing and group comparison need the
    // current, the previous and later rows side by side.
    Row row(static_cast<std::size_t>(fields));
    for (int i = 0; i < fields; ++i)
        row[std::size_t(i)] = source->value(i);
    ahead.push_back(std::move(row));
    source->next();
    // Counts the rows taken from the source, including those still waiting in ahead; readChart()
    // needs it to put the source back in position.
    ++read;
    return true;
}

// Returns the row k places after the current one (0 is the current one), reading as far as needed,
// or null when the rows end before it. The pointer holds until advance() removes that row.
const Generator::Row* Generator::Cursor::peek(std::size_t k)
{
    while (ahead.size() <= k)
        if (!fetch())
            return nullptr;
    return &ahead[k];
}

// Needs a current row. Keeps it as previous and reads from the source only when the read-ahead is
// used up: with r1 alone buffered, r2 is fetched now; with r1 to r3 buffered, nothing is read.
// previous is assigned in place, so its address stays the same from row to row, but a pointer to
// the old front is no longer valid.
void Generator::Cursor::advance()
{
    previous = std::move(ahead.front());
    ahead.pop_front();
    if (ahead.empty())
        fetch();
}

// ---- Set-up -----------------------------------------------------------------

Generator::Generator(Report& root)
    : m_root(root)
{
}
// A generator dropped in the middle of a run would otherwise leave the pipelines pointing at rows
// that die with its cursors.
Generator::~Generator() { clearRecords(); }

// The component's own pipeline name comes first, then that of its report r. The name is looked up
// in the root report in both cases, since sub-reports share the root's pipelines.
Pipeline* Generator::pipelineFor(Report& r, const QString& name, const QString& w)
{
    const QString n = name.isEmpty() ? r.DataPipeline : name;
    if (n.isEmpty())
        throw LayoutError(
            QStringLiteral("Report layout %1: %2: no pipeline to read the field from").arg(reportName(r), w));
    Pipeline& p = m_root.pipeline(n);
    return &p;
}

// fire() silently does nothing for a name without a handler, so a missing one is reported here,
// when the band or report is bound.
void Generator::checkEvent(const QString& eventName, const QString& w)
{
    if (!eventName.isEmpty() && !m_root.handlerFor(eventName))
        throw LayoutError(QStringLiteral("Report layout %1: %2: no handler bound for event %3")
                              .arg(reportName(m_root), w, eventName));
}

// Turns the names in the layout into pipelines and field indexes, so that printing looks nothing
// up by name and a wrong name fails early. Entries are appended without clearing, so a band must
// be bound once per run.
void Generator::bindBand(Band& b)
{
    checkEvent(b.BeforePrint, where(b));
    // This reference is held while bindTree() below adds the bands of sub-reports, so m_bound must
    // be a container whose elements keep their place when others are inserted.
    std::vector<Bound>& list = m_bound[&b];
    Report& r = b.report();
    for (const auto& cp : b.components()) {
        Component* c = cp.get();
        Bound bd{c};
        if (c->kind() == ComponentKind::DBText || c->kind() == ComponentKind::DBMemo) {
            auto* d = static_cast<DBText*>(c);
            bd.pipeline = pipelineFor(r, d->DataPipeline, where(b, c));
            bd.field = bd.pipeline->fieldIndex(d->DataField);
            if (bd.field < 0)
                throw missingField(r, where(b, c), *bd.pipeline, d->DataField);
            // The group whose start makes a suppressed value print again: the one named in
            // SuppressGroup, or else a group that breaks on the same field. If several match, the
            // innermost wins; -1 means none, and forgetRepeated() then lets any group start bring
            // the value back.
            int level = -1;
            for (std::size_t g = 0; g < r.groups().size(); ++g) {
                const Group& grp = *r.groups()[g];
                if (d->SuppressGroup.isEmpty() ? grp.BreakField.compare(d->DataField, Qt::CaseInsensitive) == 0
                                               : grp.Name.compare(d->SuppressGroup, Qt::CaseInsensitive) == 0)
                    level = int(g);
            }
            if (level < 0 && !d->SuppressGroup.isEmpty())
                throw LayoutError(QStringLiteral("Report layout %1: %2: unknown group \"%3\"")
                                      .arg(reportName(r), where(b, c), d->SuppressGroup));
            m_suppressLevel[c] = level;
        } else if (c->kind() == ComponentKind::DBCalc) {
            auto* d = static_cast<DBCalc*>(c);
            // A Count adds one for each row and reads no field, so it needs neither a pipeline nor
            // a field index.
            if (d->CalcType == DBCalc::Calc::Sum) {
                bd.pipeline = pipelineFor(r, d->DataPipeline, where(b, c));
                bd.field = bd.pipeline->fieldIndex(d->DataField);
                if (bd.field < 0)
                    throw missingField(r, where(b, c), *bd.pipeline, d->DataField);
            }
            // Only checks the name. resetCalcs() compares the names again when a group starts, and
            // a misspelt one would simply never reset.
            if (!d->ResetGroup.isEmpty()) {
                bool found = false;
                for (const auto& g : r.groups())
                    found = found || g->Name.compare(d->ResetGroup, Qt::CaseInsensitive) == 0;
                if (!found)
                    throw LayoutError(QStringLiteral("Report layout %1: %2: unknown reset group \"%3\"")
                                          .arg(reportName(r), where(b, c), d->ResetGroup));
            }
            // Calculations are listed by report as well as by band, because accumulate() and
            // resetCalcs() run once for a row or a group, whether or not the band that shows the
            // result prints then.
            m_calcs[&r].push_back(bd);
        } else if (c->kind() == ComponentKind::SubReport) {
            // The whole tree of the sub-report is bound together with the band that holds it, so
            // its layout errors also come up before that band prints.
            bindTree(static_cast<SubReport*>(c)->report());
        } else if (c->kind() == ComponentKind::Chart) {
            auto* chart = static_cast<Chart*>(c);
            bd.pipeline = pipelineFor(r, chart->DataPipeline, where(b, c));
            std::vector<int>& fields = m_chartFields[chart];
            fields.clear();
            // The order matters to readChart(): index 0 is the category and index s + 1 the field
            // of series s.
            QStringList names{chart->CategoryField};
            for (const ChartSeries& s : chart->Series)
                names << s.DataField;
            for (const QString& name : names) {
                fields.push_back(bd.pipeline->fieldIndex(name));
                if (fields.back() < 0)
                    throw missingField(r, where(b, c), *bd.pipeline, name);
            }
        }
        list.push_back(bd);
    }
}

void Generator::bindTree(Report& r)
{
    checkEvent(r.BeforePrint, QStringLiteral("report %1").arg(r.Name));
    bindGroups(r);
    for (const auto& b : r.bands())
        bindBand(*b);
}

// Fills two lists parallel to r.groups(): the break fields, which sameGroup() compares, and the
// title fields for the report map, where the break field stands in if no other is given. Without a
// pipeline there are no rows to group, so nothing is bound.
void Generator::bindGroups(Report& r)
{
    if (!r.DataPipeline.isEmpty()) {
        Pipeline& p = m_root.pipeline(r.DataPipeline);
        std::vector<int>& fields = m_groupFields[&r];
        std::vector<int>& titles = m_outlineFields[&r];
        for (const auto& g : r.groups()) {
            const int idx = p.fieldIndex(g->BreakField);
            if (idx < 0)
                throw missingField(r, QStringLiteral("group %1").arg(g->Name), p, g->BreakField);
            fields.push_back(idx);
            const QString& titleField = g->OutlineField.isEmpty() ? g->BreakField : g->OutlineField;
            const int title = p.fieldIndex(titleField);
            if (title < 0)
                throw missingField(r, QStringLiteral("group %1").arg(g->Name), p, titleField);
            titles.push_back(title);
        }
    }
}

// ---- Pages ------------------------------------------------------------------

double Generator::headerHeight() const
{
    // The room the header takes on a new page, from its height in the layout; a hidden header
    // takes none.
    const Band* header = m_root.band(Band::Type::PageHeader);
    return header && header->Visible ? header->Height : 0.0;
}

// The footer's layout height is reserved even when the band is hidden, since its BeforePrint event
// runs only when the page ends, after the bands above have been placed.
PageFrame Generator::pageFrame() const
{
    const Band* footer = m_root.band(Band::Type::PageFooter);
    return PageFrame{m_root.Page.PaperHeight, m_root.Page.MarginTop, m_root.Page.MarginBottom,
                     footer ? footer->Height : 0.0};
}

void Generator::startPage()
{
    // The page is appended before the cancel is checked, so that the page count exceeds m_finished
    // and proceed() knows there is an unfinished page to drop.
    Page& page = m_doc->appendPage();
    if (m_root.CancelRequested())
        throw Cancelled(); // the page just begun is dropped
    // The pages live in a vector, and appending one may move the others, so the builder of the
    // page before must not be used from here on.
    m_builder = std::make_unique<PageBuilder>(*m_doc, page);
    m_pages.startPage(pageFrame());
    // Suppressed values print again at the top of a page, where a reader can't see the last one
    // printed.
    forgetRepeated(-1);
    if (m_root.OnStatus)
        m_root.OnStatus(QStringLiteral("Gerando página %1").arg(m_doc->pageCount()));
    if (Band* header = m_root.band(Band::Type::PageHeader)) {
        // While this is set, printBand() neither breaks the page nor adds outline nodes or
        // regions. Without it, a header that found no room would start another page, whose header
        // would do the same.
        m_inPageBand = true;
        printBand(*header, m_root.Page.MarginLeft);
        m_inPageBand = false;
    }
}

void Generator::finishPage()
{
    if (Band* footer = m_root.band(Band::Type::PageFooter)) {
        m_inPageBand = true;
        // The footer goes to a fixed place, wherever the last band ended.
        m_pages.moveTo(m_pages.bottom());
        printBand(*footer, m_root.Page.MarginLeft);
        m_inPageBand = false;
    }
    m_builder->finish();
    // Counted only after the footer is on the page: if the footer's event fails, the page is still
    // unfinished and is dropped.
    ++m_finished;
    // Page variables are still unresolved in the document passed here, since numberPages() runs
    // when the run ends; numberCopy() can number a copy of the page until then.
    if (m_root.OnPage)
        m_root.OnPage(*m_doc, m_doc->pageCount() - 1);
}

void Generator::newPage()
{
    finishPage();
    startPage();
}

void Generator::breakIfShort(double needed)
{
    if (m_pages.breaksBefore(needed))
        newPage();
}

// ---- Bands ------------------------------------------------------------------

const TextMetrics& Generator::metrics(const FontSpec& f)
{
    // A linear search is enough for the few fonts of a layout. Each TextMetrics has an allocation
    // of its own, so references given out earlier stay valid when the list grows; putText() and
    // measureBand() hold on to them.
    for (auto& [spec, m] : m_metrics)
        if (SameFont(spec, f))
            return *m;
    m_metrics.emplace_back(f, std::make_unique<TextMetrics>(f));
    return *m_metrics.back().second;
}

// Gives an empty text when the pipeline has no record, as after a report without rows. The
// component must be a text component with a bound field, because it is cast without a check.
QString Generator::fieldText(const Bound& bd) const
{
    const auto* rec = bd.pipeline->record();
    if (!rec || std::size_t(bd.field) >= rec->size())
        return QString();
    return DisplayText((*rec)[std::size_t(bd.field)], static_cast<const TextComponent*>(bd.component)->DisplayFormat);
}

// Returns the height the band will take with the current record. Only a visible memo in a band
// with Stretch makes it grow: with a band height of 5, a memo at Top 1 with Height 4 and three
// lines of 4 mm give max(5, 1 + max(4, 12)) = 13. Sub-reports and charts add nothing here, as they
// flow on after the band is placed.
double Generator::measureBand(Band& b, std::vector<Prepared>* prepared)
{
    double h = b.Height;
    for (const Bound& bd : m_bound[&b]) {
        const Component* c = bd.component;
        if (!c->Visible)
            continue;
        if (c->kind() == ComponentKind::DBMemo) {
            const auto* t = static_cast<const TextComponent*>(c);
            const TextMetrics& m = metrics(t->Font);
            QStringList lines = m.wrap(fieldText(bd), c->Width);
            if (b.Stretch)
                h = std::max(h, c->Top + std::max(c->Height, double(lines.size()) * m.lineHeight()));
            // The wrapped lines are handed on to place(), so a memo is not wrapped twice when it
            // prints. Estimates pass null and need only the height.
            if (prepared)
                prepared->push_back(Prepared{&bd, std::move(lines)});
        }
    }
    return h;
}

void Generator::printBand(Band& b, double x0)
{
    // The event comes before everything else, because a handler may hide the band or change what
    // its components show, and with that the height measured below.
    fire(b, b.BeforePrint);
    if (!b.Visible)
        return;
    std::vector<Prepared> prepared;
    const double h = measureBand(b, &prepared);
    // The break must come before the position is taken; otherwise top would belong to the page
    // just finished.
    if (!m_inPageBand)
        breakIfShort(h);
    const double top = m_inPageBand ? m_pages.putPageBand(h) : m_pages.put(h);
    // Taken after any break, so that a higher count further down means a sub-report or chart has
    // gone on to another page.
    const int startPages = m_doc->pageCount();
    // Waiting outline nodes go to the first body band that takes up room. A group whose header is
    // hidden or has no height is thus mapped to the next band that shows, not to an invisible
    // place.
    if (!m_inPageBand && h > 0)
        placeOutline(top);
    std::vector<const Bound*> flowing; // sub-reports and charts
    for (const Bound& bd : m_bound[&b]) {
        if (!bd.component->Visible)
            continue;
        if (bd.component->kind() == ComponentKind::SubReport || bd.component->kind() == ComponentKind::Chart) {
            flowing.push_back(&bd);
            continue;
        }
        // Only memos have an entry; it is matched by the address of the bound component, which
        // does not change while the band prints.
        const Prepared* prep = nullptr;
        for (const Prepared& p : prepared)
            if (p.bound == &bd)
                prep = &p;
        place(bd, prep, x0, top, h);
    }
    if (!m_inPageBand && h > 0) {
        // A band gets a region only when the report's callback gives it a key. The region covers
        // the band itself, not the sub-reports or charts that flow from it.
        if (m_root.RegionKey)
            if (QString key = m_root.RegionKey(b); !key.isEmpty())
                m_doc->addRegion(Region{m_doc->pageCount() - 1, top, h, std::move(key)});
    }
    // Sub-reports and charts flow from their places in the band on, each
    // below the one before it, over as many pages as they need; the band
    // ends below them.
    std::stable_sort(flowing.begin(), flowing.end(),
                     [](const Bound* a, const Bound* b) { return a->component->Top < b->component->Top; });
    double flowEnd = top;
    for (const Bound* bd : flowing) {
        const double bandEnd = m_pages.y();
        // On the band's own page a part starts at its place in the layout or below the part before
        // it, whichever is lower. With top 50, a chart at Top 10 that ends at 100 pushes one at
        // Top 30 from 80 down to 100. After a page change, top belongs to an earlier page, so the
        // part just follows the last one.
        m_pages.moveTo(m_doc->pageCount() == startPages ? std::max(top + bd->component->Top, flowEnd) : flowEnd);
        if (bd->component->kind() == ComponentKind::SubReport)
            runReport(static_cast<SubReport*>(bd->component)->report(), x0 + bd->component->Left);
        else if (!printChart(*bd, x0))
            m_pages.moveTo(flowEnd); // a chart of no rows takes no room
        flowEnd = m_pages.y();
        // A short sub-report must not leave the position inside the band. On a later page the
        // band's end has no meaning, and the position stays where the part ended.
        if (m_doc->pageCount() == startPages)
            m_pages.moveTo(std::max(m_pages.y(), bandEnd));
    }
}

// Reads all rows directly from the source, not through a cursor, so it moves a source that a
// report may be in the middle of reading.
ChartData Generator::readChart(const Bound& bd)
{
    const auto* chart = static_cast<const Chart*>(bd.component);
    const std::vector<int>& fields = m_chartFields[chart];
    RowSource* source = bd.pipeline->source();
    ChartData data;
    data.Values.resize(chart->Series.size());
    for (source->first(); !source->eof(); source->next()) {
        if (m_root.CancelRequested())
            throw Cancelled();
        data.Categories << nameText(source->value(fields[0]));
        // Nulls and values that don't convert to a number are plotted as 0, which keeps each
        // series as long as the list of categories.
        for (std::size_t s = 0; s < chart->Series.size(); ++s)
            data.Values[s].push_back(source->value(fields[s + 1]).toDouble());
    }
    // A report still printing these rows goes on where it was.
    for (const auto& [report, cursor] : m_cursors)
        if (cursor->source == source && !cursor->consumed) {
            // The cursor already holds or has used the first `read` rows, so the source must stand
            // on the one after them: with 5 rows read, it is rewound and moved on 5 times, to the
            // sixth.
            source->first();
            for (std::size_t i = 0; i < cursor->read && !source->eof(); ++i)
                source->next();
        }
    return data;
}

// Returns false when nothing was drawn, for lack of rows or of room; the caller then puts the
// position back.
bool Generator::printChart(const Bound& bd, double x0)
{
    auto* chart = static_cast<Chart*>(bd.component);
    chart->m_data = readChart(bd);
    // Limited to what a new page offers below its header, since a chart, unlike a sub-report,
    // can't be split over pages.
    const double h = std::min(chart->Height, m_pages.freshRoom(headerHeight()));
    if (chart->m_data.Categories.isEmpty() || h <= 0)
        return false;
    if (!m_inPageBand)
        breakIfShort(h);
    const double top = m_inPageBand ? m_pages.putPageBand(h) : m_pages.put(h);
    DrawChart(*m_builder, *chart, chart->m_data, x0 + chart->Left, top, chart->Width, h,
              [this](const FontSpec& f) -> const TextMetrics& { return metrics(f); });
    return true;
}

void Generator::place(const Bound& bd, const Prepared* prep, double x0, double y0, double bandHeight)
{
    Component* c = bd.component;
    const double x = x0 + c->Left, y = y0 + c->Top;
    // Lines and shapes that stretch reach down to the bottom of the grown band: at Top 1 in a band
    // of 13 mm the height becomes 12. Other kinds use their own height.
    const double stretchedH = c->StretchWithBand ? std::max(c->Height, bandHeight - c->Top) : c->Height;
    switch (c->kind()) {
    case ComponentKind::Label: {
        auto* l = static_cast<Label*>(c);
        putText(*l, x, y, c->Width, c->Height, l->Caption);
        break;
    }
    case ComponentKind::DBText: {
        auto* d = static_cast<DBText*>(c);
        const QString s = fieldText(bd);
        // Remembered per component as the printed text, so two values that format alike count as
        // repeated. forgetRepeated() clears the memory when a page or a group starts.
        if (d->SuppressRepeatedValues) {
            auto it = m_lastPrinted.find(c);
            if (it != m_lastPrinted.end() && it->second == s)
                break;
            m_lastPrinted[c] = s;
        }
        putText(*d, x, y, c->Width, c->Height, s);
        break;
    }
    case ComponentKind::DBMemo: {
        auto* d = static_cast<DBMemo*>(c);
        if (!prep)
            break;
        const double lh = metrics(d->Font).lineHeight();
        // Each wrapped line is a text of its own, placed one line height below the one before.
        for (qsizetype i = 0; i < prep->lines.size(); ++i)
            putText(*d, x, y + double(i) * lh, c->Width, lh, prep->lines[i]);
        break;
    }
    case ComponentKind::DBCalc: {
        auto* d = static_cast<DBCalc*>(c);
        putText(*d, x, y, c->Width, c->Height, FormatNumber(d->DisplayFormat, d->Value()));
        break;
    }
    case ComponentKind::Variable: {
        auto* v = static_cast<Variable*>(c);
        if (v->BlankWhenZero && isZero(v->Value))
            break;
        putText(*v, x, y, c->Width, c->Height, DisplayText(v->Value, v->DisplayFormat));
        break;
    }
    case ComponentKind::SystemVariable: {
        auto* s = static_cast<SystemVariable*>(c);
        // Print dates and times come from m_printTime, set once in begin(), so all pages agree
        // even if the run passes midnight. The page variables are stored as markers, because the
        // page count is known only at the end.
        switch (s->VarType) {
        case SystemVariable::Var::PrintDate:
            putText(*s, x, y, c->Width, c->Height, PrintDateText(m_printTime));
            break;
        case SystemVariable::Var::PrintTime:
            putText(*s, x, y, c->Width, c->Height, PrintTimeText(m_printTime));
            break;
        case SystemVariable::Var::PrintDateTime:
            putText(*s, x, y, c->Width, c->Height, PrintDateTimeText(m_printTime));
            break;
        case SystemVariable::Var::PageNumber:
            m_builder->pageVariable(x, y, c->Width, c->Height, PageVar::PageNumber, s->Font, s->Alignment, s->AutoSize);
            break;
        case SystemVariable::Var::PageCount:
            m_builder->pageVariable(x, y, c->Width, c->Height, PageVar::PageCount, s->Font, s->Alignment, s->AutoSize);
            break;
        case SystemVariable::Var::PageNofM:
            m_builder->pageVariable(x, y, c->Width, c->Height, PageVar::PageNofM, s->Font, s->Alignment, s->AutoSize);
            break;
        }
        break;
    }
    case ComponentKind::Image: {
        auto* im = static_cast<Image*>(c);
        if (im->Picture.isNull())
            break;
        double w = c->Width, h = c->Height;
        // Only Stretch without MaintainAspectRatio fills the box at the cost of distortion. With
        // MaintainAspectRatio the picture is scaled up or down to fit; with neither option it
        // keeps its natural size and is only shrunk when too large. A picture of 80 x 40 mm in a
        // box of 40 x 40 becomes 40 x 20, and Center moves it down by 10.
        if (!im->Stretch || im->MaintainAspectRatio) {
            // Pixels become millimetres through the picture's own resolution: 300 pixels at 3780
            // dots per metre are about 79.4 mm. The max() avoids a division by zero for pictures
            // that give no resolution.
            const QSizeF natural(im->Picture.width() * 1000.0 / std::max(1, im->Picture.dotsPerMeterX()),
                                 im->Picture.height() * 1000.0 / std::max(1, im->Picture.dotsPerMeterY()));
            QSizeF size = natural;
            if (im->MaintainAspectRatio || natural.width() > w || natural.height() > h)
                size = natural.scaled(QSizeF(w, h), Qt::KeepAspectRatio);
            if (im->Stretch && im->MaintainAspectRatio)
                size = natural.scaled(QSizeF(w, h), Qt::KeepAspectRatio);
            const double dx = im->Center ? (w - size.width()) / 2 : 0;
            const double dy = im->Center ? (h - size.height()) / 2 : 0;
            m_builder->image(x + dx, y + dy, size.width(), size.height(), im->Picture);
        } else {
            m_builder->image(x, y, w, h, im->Picture);
        }
        break;
    }
    case ComponentKind::Line: {
        auto* l = static_cast<Line*>(c);
        const double h = stretchedH;
        switch (l->Where) {
        case Line::Position::Top:
            m_builder->line(x, y, x + c->Width, y, l->Pen);
            break;
        case Line::Position::Bottom:
            m_builder->line(x, y + h, x + c->Width, y + h, l->Pen);
            break;
        case Line::Position::Left:
            m_builder->line(x, y, x, y + h, l->Pen);
            break;
        case Line::Position::Right:
            m_builder->line(x + c->Width, y, x + c->Width, y + h, l->Pen);
            break;
        }
        break;
    }
    case ComponentKind::Shape: {
        auto* s = static_cast<Shape*>(c);
        m_builder->rect(x, y, c->Width, stretchedH, s->Brush, s->Outline ? &s->Pen : nullptr);
        break;
    }
    // printBand() takes these out of the ordinary components and lets them flow after the others,
    // so there is nothing to place.
    case ComponentKind::SubReport:
    case ComponentKind::Chart:
        break;
    }
}

void Generator::putText(const TextComponent& t, double x, double y, double w, double h, QString s)
{
    if (s.isEmpty())
        return;
    const FontSpec* font = &t.Font;
    FontSpec smaller;
    const TextMetrics* m = &metrics(*font);
    double advance = -1; // measured once, when needed
    if (!t.DisplayFormat.isEmpty() && !t.AutoSize) {
        // A formatted figure is never cut (a total without its millions
        // reads as another number): it is drawn smaller until it fits.
        advance = m->advance(s);
        const double needed = m->width(advance);
        // The tolerance is half of the hundredth of a millimetre in which pages store coordinates,
        // so rounding noise doesn't shrink a text that fits.
        if (needed > w + 0.005 && needed > 0) {
            smaller = t.Font;
            // Rounded down to a tenth of a point, so that rounding never makes the text wider
            // again: 8 points with 20 mm available and 24 needed give 6.67, drawn at 6.6. The size
            // stops at 1 point.
            smaller.Size = std::max(1.0, std::floor(smaller.Size * w / needed * 10) / 10);
            font = &smaller;
            m = &metrics(smaller);
            // The measured advance belongs to the larger font, so it is marked as unknown again.
            advance = -1;
        }
    }
    // FitText() adjusts x, w and s for alignment and auto-size within the page margins, so the
    // values drawn below are the adjusted ones.
    FitText(*m, t.Alignment, t.AutoSize, m_root.Page.MarginLeft, m_root.Page.PaperWidth - m_root.Page.MarginRight, x, w,
            s, advance);
    m_builder->text(x, y, w, h, s, *font, t.Alignment);
}

void Generator::fire(ReportObject& sender, const QString& eventName)
{
    if (eventName.isEmpty())
        return;
    if (const EventHandler* h = m_root.handlerFor(eventName))
        (*h)(sender);
}

// ---- Rows and groups --------------------------------------------------------

void Generator::forgetRepeated(int level)
{
    // A negative level, passed when a page starts, forgets everything.
    if (level < 0) {
        m_lastPrinted.clear();
        return;
    }
    // A value prints again when its own group or an outer one starts; a
    // value without a group whenever any group starts.
    for (auto it = m_lastPrinted.begin(); it != m_lastPrinted.end();) {
        // With customer as group 0 and order as group 1, a new order (level 1) lets values tied to
        // the order print again, while those tied to the customer stay suppressed.
        const int own = m_suppressLevel[it->first];
        if (own < 0 || own >= level)
            it = m_lastPrinted.erase(it);
        else
            ++it;
    }
}

void Generator::startOutline(Report& r, std::size_t g, const Row& row)
{
    // Below the groups of the reports it prints in.
    int level = int(g);
    // In a sub-report inside a report with two groups, group 1 gets level 1 + 2 = 3, below the
    // nodes of the outer report.
    for (const Report* p = r.parent(); p; p = p->parent())
        level += int(p->groups().size());
    // Page and top are not known yet, because the header may still move to a new page;
    // placeOutline() fills them in.
    m_pendingOutline.push_back(OutlineEntry{nameText(row[std::size_t(m_outlineFields[&r][g])]), level, 0, 0});
}

void Generator::placeOutline(double top)
{
    // Nodes that wait together all get the same place, in the order they were queued, outer group
    // first, which the map needs to find a node's parent.
    for (OutlineEntry& e : m_pendingOutline) {
        e.Page = m_doc->pageCount() - 1;
        e.Top = top;
        m_doc->addOutline(std::move(e));
    }
    m_pendingOutline.clear();
}

// Adds the current row to every calculation of the report. A sum reads the record of its own
// pipeline, which may differ from the report's; without a record it stays as it is, and a null
// adds 0.
void Generator::accumulate(Report& r)
{
    for (Bound& bd : m_calcs[&r]) {
        auto* calc = static_cast<DBCalc*>(bd.component);
        if (calc->CalcType == DBCalc::Calc::Count) {
            calc->m_value += 1;
            continue;
        }
        const auto* rec = bd.pipeline->record();
        if (rec && std::size_t(bd.field) < rec->size())
            calc->m_value += (*rec)[std::size_t(bd.field)].toDouble();
    }
}

void Generator::resetCalcs(Report& r, const QString& group)
{
    for (Bound& bd : m_calcs[&r]) {
        auto* calc = static_cast<DBCalc*>(bd.component);
        if (calc->ResetGroup.compare(group, Qt::CaseInsensitive) == 0)
            calc->m_value = 0;
    }
}

// Measures a band as if the given row were current, then puts the pipeline's record back. A
// missing band counts as 0.
double Generator::heightWithRecord(Band* b, Pipeline& pipe, const Row* row)
{
    if (!b)
        return 0;
    const auto* saved = pipe.record();
    pipe.setRecord(row);
    // The band's own event decides, as it will when the band prints.
    fire(*b, b->BeforePrint);
    // The band's event has just run without the band being printed, so handlers are called more
    // often than bands appear. Whatever they do to visibility is undone by the guard in
    // groupHeight().
    const double h = b->Visible ? measureBand(*b, nullptr) : 0.0;
    pipe.setRecord(saved);
    return h;
}

// Whether row a and row b belong to the same instance of group g.
static bool sameGroup(const std::vector<int>& fields, std::size_t g, const std::vector<QVariant>& a,
                      const std::vector<QVariant>& b)
{
    // The outer break fields are compared as well: order 5 of customer 1 and order 5 of customer 2
    // are different instances, although the order field is equal.
    for (std::size_t i = 0; i <= g; ++i)
        if (a[std::size_t(fields[i])] != b[std::size_t(fields[i])])
            return false;
    return true;
}

namespace {

// Band visibility as handlers left it; estimates run the handlers ahead of
// printing and put it back.
class VisibilityGuard {
public:
    explicit VisibilityGuard(const Report& r)
    {
        for (const auto& b : r.bands())
            m_saved.emplace_back(b.get(), b->Visible);
    }
    ~VisibilityGuard()
    {
        // Done in the destructor, so visibility is also restored when reading ahead throws because
        // of a cancel.
        for (auto& [band, visible] : m_saved)
            band->Visible = visible;
    }

private:
    std::vector<std::pair<Band*, bool>> m_saved;
};

} // namespace

// Estimates the height of the instance of group g that starts at the current row, over at most
// maxLines rows, by the same steps as printRow(). With header 6, detail 5, footer 7 and a limit of
// 2, a one-line group gives 6 + 5 + 7 = 18, a two-line group 23, and a longer one 6 + 5 + 5 = 16,
// as its footer is not reached. There must be a current row.
double Generator::groupHeight(Report& r, Pipeline& pipe, Cursor& c, std::size_t g, std::size_t maxLines)
{
    const VisibilityGuard guard(r);
    const auto& groups = r.groups();
    const std::vector<int>& fields = m_groupFields[&r];
    Band* detail = r.band(Band::Type::Detail);
    // Reading further ahead appends to the read-ahead buffer (a deque),
    // which leaves the rows already read where they are.
    const Row* first = c.peek(0);
    double total = 0;
    for (std::size_t i = g; i < groups.size(); ++i)
        total += heightWithRecord(groups[i]->Header, pipe, first);
    const Row* prev = nullptr;
    std::size_t k = 0;
    for (; k < maxLines; ++k) {
        const Row* row = c.peek(k);
        if (!row || !sameGroup(fields, g, *first, *row))
            break;
        if (k > 0) {
            // Inner groups that break inside this one print a footer and a header.
            for (std::size_t i = g + 1; i < groups.size(); ++i)
                if (!sameGroup(fields, i, *prev, *row)) {
                    // Footers go from the inside out with the last row of the old group, then
                    // headers from the outside in with the new row. The outermost group that
                    // changed covers all those inside it, hence the break after the first one
                    // found.
                    for (std::size_t j = groups.size(); j-- > i;)
                        total += heightWithRecord(groups[j]->Footer, pipe, prev);
                    for (std::size_t j = i; j < groups.size(); ++j)
                        total += heightWithRecord(groups[j]->Header, pipe, row);
                    break;
                }
        }
        total += heightWithRecord(detail, pipe, row);
        prev = row;
    }
    // The group ends within the lines counted: its footers follow them.
    const Row* after = c.peek(k);
    // Looks one row past those counted, since a group that ends exactly at the limit prints its
    // footers too.
    if (k > 0 && (!after || !sameGroup(fields, g, *first, *after)))
        for (std::size_t j = groups.size(); j-- > g;)
            total += heightWithRecord(groups[j]->Footer, pipe, prev);
    return total;
}

void Generator::keepGroupTogether(Report& r, Pipeline& pipe, Cursor& c, std::size_t g)
{
    // Without a line limit the whole group is read into the cursor's buffer, however long it is;
    // its rows are then printed from there.
    const double total = groupHeight(r, pipe, c, g, std::numeric_limits<std::size_t>::max());
    if (m_pages.keepsTogetherBefore(total, headerHeight()))
        newPage();
}

void Generator::preventOrphans(Report& r, Pipeline& pipe, Cursor& c, std::size_t g)
{
    // The headers, the first line and what follows it: the second line, or
    // the footers of a one-line group.
    breakIfShort(groupHeight(r, pipe, c, g, 2));
}

// Prints what one row brings: the footers of the groups that ended, the headers of those that
// start, then the detail band. A change in a group also ends and restarts all groups inside it.
void Generator::printRow(Report& r, Pipeline& pipe, Cursor& cursor, bool first, double x0)
{
    const auto& groups = r.groups();
    const std::vector<int>& fields = m_groupFields[&r];
    // The outermost group that changes at this row; groups.size() means none does. With customer
    // and order as groups, a new order of the same customer gives 1, so the customer's footer and
    // header are left out. The first row starts them all.
    std::size_t level = groups.size();
    if (first) {
        level = 0;
    } else {
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (!sameGroup(fields, g, cursor.previous, cursor.ahead.front())) {
                level = g;
                break;
            }
    }
    if (!first && level < groups.size()) {
        // Footers close the old group and must show its last row, not the one that ended it. There
        // is nothing to close before the first row.
        pipe.setRecord(&cursor.previous);
        for (std::size_t g = groups.size(); g-- > level;)
            printBand(*groups[g]->Footer, x0);
    }
    if (level < groups.size()) {
        forgetRepeated(int(level));
        for (std::size_t g = level; g < groups.size(); ++g) {
            // Totals are cleared only here, after the old group's footers have printed them.
            resetCalcs(r, groups[g]->Name);
            // Both checks may start a new page, so they come before the header prints; otherwise
            // the header would be left behind on the old page.
            if (groups[g]->KeepTogether)
                keepGroupTogether(r, pipe, cursor, g);
            if (groups[g]->PreventOrphans)
                preventOrphans(r, pipe, cursor, g);
            pipe.setRecord(&cursor.ahead.front());
            // Queued before the header prints, so that the header band itself gives the node its
            // place.
            startOutline(r, g, cursor.ahead.front());
            printBand(*groups[g]->Header, x0);
        }
    }
    pipe.setRecord(&cursor.ahead.front());
    // Added before the detail band prints, so a running total in that band includes its own row.
    accumulate(r);
    if (Band* detail = r.band(Band::Type::Detail))
        printBand(*detail, x0);
    cursor.advance();
    // advance() has removed the row the record pointed to. The same row now lives in previous, and
    // whatever prints next can still read it.
    pipe.setRecord(&cursor.previous);
}

void Generator::endRows(Report& r, Pipeline& pipe, Cursor& cursor, bool first, double x0)
{
    // If first is still true, no row was printed, so no group is open and no footer is due.
    if (!first) {
        pipe.setRecord(&cursor.previous);
        for (std::size_t g = r.groups().size(); g-- > 0;)
            printBand(*r.groups()[g]->Footer, x0);
    }
    // The summary and later bands see the last row.
    pipe.setRecord(first ? nullptr : &cursor.previous);
    // Tells cursorFor() to start over at the next use, and readChart() that the source's position
    // no longer matters.
    cursor.consumed = true;
}

// Prints all rows of a sub-report in one go. Only the root's rows pass through rowStep(), so a run
// can't pause inside a sub-report.
void Generator::runRows(Report& r, Pipeline& pipe, double x0)
{
    Cursor& cursor = cursorFor(r, pipe);
    bool first = true;
    for (; !cursor.eof(); first = false)
        printRow(r, pipe, cursor, first, x0);
    endRows(r, pipe, cursor, first, x0);
}

// There is one cursor for each report, made at first use. One that isn't used up is returned as it
// stands, with its read-ahead.
Generator::Cursor& Generator::cursorFor(Report& r, Pipeline& pipe)
{
    std::unique_ptr<Cursor>& c = m_cursors[&r];
    if (!c) {
        c = std::make_unique<Cursor>();
        c->root = &m_root;
        c->source = pipe.source();
        c->fields = int(pipe.source()->fieldNames().size());
        c->start();
    } else if (c->consumed) {
        // A sub-report printed again reads its rows again.
        c->start();
    }
    return *c;
}

void Generator::runReport(Report& r, double x0)
{
    fire(r, r.BeforePrint);
    // A sub-report prints again for each band that holds it, and its totals must not carry over
    // from the time before.
    for (auto& cp : m_calcs[&r])
        static_cast<DBCalc*>(cp.component)->m_value = 0;
    if (Band* title = r.band(Band::Type::Title))
        printBand(*title, x0);
    if (!r.DataPipeline.isEmpty())
        runRows(r, m_root.pipeline(r.DataPipeline), x0);
    if (Band* summary = r.band(Band::Type::Summary))
        printBand(*summary, x0);
}

// ---- The run ----------------------------------------------------------------

// The pipelines a band's components read, its sub-reports' included.
void Generator::bandPipelines(const Band& b, std::vector<QString>& out)
{
    // Keeps the first spelling of each name, compared without regard to case, and drops empty
    // names.
    auto add = [&out](const QString& n) {
        for (const QString& o : out)
            if (o.compare(n, Qt::CaseInsensitive) == 0)
                return;
        if (!n.isEmpty())
            out.push_back(n);
    };
    for (const auto& c : b.components()) {
        if (c->kind() == ComponentKind::DBText || c->kind() == ComponentKind::DBMemo) {
            const QString& n = static_cast<const DBText*>(c.get())->DataPipeline;
            add(n.isEmpty() ? b.report().DataPipeline : n);
        } else if (c->kind() == ComponentKind::DBCalc) {
            const auto* d = static_cast<const DBCalc*>(c.get());
            if (d->CalcType == DBCalc::Calc::Sum)
                add(d->DataPipeline.isEmpty() ? b.report().DataPipeline : d->DataPipeline);
        } else if (c->kind() == ComponentKind::Chart) {
            const QString& n = static_cast<const Chart*>(c.get())->DataPipeline;
            add(n.isEmpty() ? b.report().DataPipeline : n);
        } else if (c->kind() == ComponentKind::SubReport) {
            std::vector<QString> inner;
            static_cast<const SubReport*>(c.get())->report().collectPipelineNames(inner);
            for (const QString& n : inner)
                add(n);
        }
    }
}

namespace {

bool named(const std::vector<QString>& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

// Sources that are still closed but can be opened when needed. Others are left out and met by
// attach() later.
std::vector<RowSource*> Generator::closedSources(const std::vector<QString>& names) const
{
    std::vector<RowSource*> out;
    for (const QString& n : names) {
        RowSource* s = m_root.pipeline(n).source();
        if (s && !s->isOpen() && s->opensOnDemand())
            out.push_back(s);
    }
    return out;
}

// Returns true when the caller has to open the sources listed in m_toOpen before the run can go
// on. With opensSources set they are opened here instead, and the step continues.
bool Generator::needSources(const std::vector<QString>& names)
{
    m_toOpen = closedSources(names);
    if (m_toOpen.empty())
        return false;
    if (!opensSources)
        return true;
    for (RowSource* s : m_toOpen)
        s->open();
    m_toOpen.clear();
    return false;
}

int Generator::rowsTotal() const
{
    if (m_root.DataPipeline.isEmpty())
        return -1;
    const RowSource* s = m_root.pipeline(m_root.DataPipeline).source();
    return s ? s->rowCount() : -1;
}

// Can run twice: when sources must be opened first it returns early with the phase still at Start,
// and the next proceed() begins again from the top. Everything before that return must therefore
// bear repeating.
void Generator::begin()
{
    m_root.m_document.reset();
    m_doc = std::make_shared<Document>();
    m_doc->PageWidth = m_root.Page.PaperWidth;
    m_doc->PageHeight = m_root.Page.PaperHeight;
    m_doc->Landscape = m_root.Page.Landscape;
    m_doc->Title = m_root.Page.DocumentName;
    m_printTime = m_root.PrintDateTime.isValid() ? m_root.PrintDateTime : QDateTime::currentDateTime();

    // Sources that open on demand and that only the summary band reads
    // open when the summary is reached; the others before anything else.
    std::vector<QString> all, summaryOnly, before;
    m_root.collectPipelineNames(all);
    if (const Band* s = m_root.band(Band::Type::Summary))
        bandPipelines(*s, summaryOnly);
    for (const auto& b : m_root.bands())
        if (b->type() != Band::Type::Summary)
            bandPipelines(*b, before);
    // The root's rows are read even when no component outside the summary names their pipeline, so
    // that source can't wait for the summary.
    if (!m_root.DataPipeline.isEmpty() && !named(before, m_root.DataPipeline))
        before.push_back(m_root.DataPipeline);
    m_summaryOnly.clear();
    for (const QString& n : summaryOnly)
        if (!named(before, n) && !closedSources({n}).empty())
            m_summaryOnly.push_back(n);
    std::vector<QString> now;
    for (const QString& n : all)
        if (!named(m_summaryOnly, n))
            now.push_back(n);
    // The document already exists at this point, so proceed() can end the cancelled run with an
    // empty document instead of passing the exception on.
    if (m_root.CancelRequested())
        throw Cancelled(); // asked for before the run: no statement is started for it
    // Returns before anything is bound, because binding appends to its lists and a second pass
    // would enter each component twice.
    if (needSources(now))
        return;

    // Sources and names are checked before anything is printed.
    for (const QString& n : now)
        m_root.pipeline(n).attach();
    m_summaryBound = m_summaryOnly.empty();
    bindRoot();
    m_records = m_root.usedPipelines();

    // The first page header shows the first row.
    if (!m_root.DataPipeline.isEmpty()) {
        Pipeline& p = m_root.pipeline(m_root.DataPipeline);
        // Loads the first row now. rowStep() goes on with this same cursor, so the row is not read
        // again.
        m_rows = &cursorFor(m_root, p);
        p.setRecord(m_rows->eof() ? nullptr : &m_rows->ahead.front());
    }
    // The report's own event comes before anything is printed: what it
    // sets shows on the first page header already.
    fire(m_root, m_root.BeforePrint);
    startPage();
    for (auto& cp : m_calcs[&m_root])
        static_cast<DBCalc*>(cp.component)->m_value = 0;
    if (Band* title = m_root.band(Band::Type::Title))
        printBand(*title, m_root.Page.MarginLeft);
    m_firstRow = true;
    m_phase = m_rows ? Phase::Rows : Phase::Summary;
}

void Generator::bindRoot()
{
    checkEvent(m_root.BeforePrint, QStringLiteral("report %1").arg(m_root.Name));
    bindGroups(m_root);
    for (const auto& b : m_root.bands())
        if (b->type() != Band::Type::Summary || m_summaryBound)
            bindBand(*b);
}

// Handles one row, or the end of the rows, in each call, so that proceed() can look at the clock
// in between.
void Generator::rowStep()
{
    Pipeline& p = m_root.pipeline(m_root.DataPipeline);
    if (!m_rows->eof()) {
        printRow(m_root, p, *m_rows, m_firstRow, m_root.Page.MarginLeft);
        m_firstRow = false;
        ++m_rowsRead;
        return;
    }
    endRows(m_root, p, *m_rows, m_firstRow, m_root.Page.MarginLeft);
    m_phase = Phase::Summary;
}

// Like begin(), it may be called twice: while sources of the summary are closed it returns before
// printing, and the phase stays at Summary.
void Generator::summary()
{
    if (!m_summaryBound) {
        if (needSources(m_summaryOnly))
            return;
        for (const QString& n : m_summaryOnly) {
            Pipeline& p = m_root.pipeline(n);
            p.attach();
            // Pipelines attached this late must be listed as well, so that clearRecords() resets
            // their records; each is listed once.
            if (std::find(m_records.begin(), m_records.end(), &p) == m_records.end())
                m_records.push_back(&p);
        }
        // The rows' record stays as the rows left it.
        bindBand(*m_root.band(Band::Type::Summary));
        m_summaryBound = true;
    }
    if (Band* s = m_root.band(Band::Type::Summary))
        printBand(*s, m_root.Page.MarginLeft);
    placeOutline(m_pages.y()); // groups that printed nothing start where the report ends
    finishPage();
    finishRun();
}

// Fits page numbers with the same margins as putText(). The function refers to this generator and
// must not outlive it.
Document::FitPageText Generator::pageTextFit()
{
    return [this](const FontSpec& font, Align align, bool autoSize, double& left, double& width, QString& text) {
        FitText(metrics(font), align, autoSize, m_root.Page.MarginLeft,
                m_root.Page.PaperWidth - m_root.Page.MarginRight, left, width, text);
    };
}

void Generator::finishRun()
{
    // Only now is the number of pages final, so "N of M" texts can be filled in. The root report
    // gets the document last, when it is complete.
    m_doc->numberPages(pageTextFit());
    clearRecords();
    m_phase = Phase::Done;
    m_root.m_document = m_doc;
}

void Generator::clearRecords() noexcept
{
    // The printed records point into the cursors.
    for (Pipeline* p : m_records)
        p->setRecord(nullptr);
    // With the list empty, the later call from the destructor does nothing.
    m_records.clear();
}

// Uses this generator's metrics, which may grow on the way, so it must not run while proceed()
// works on another thread.
void Generator::numberCopy(Document& copy, int index, int count) { copy.numberPage(index, count, pageTextFit()); }

// Carries the run on and says why it stopped: Open asks the caller to open the listed sources and
// call again, Going means the time was up, Done that the run has ended. The clock is read only
// between rows, so begin(), the summary or a single long row may go past the limit.
Generator::Step Generator::proceed(std::chrono::steady_clock::time_point until)
{
    if (m_phase == Phase::Done)
        return Step::Done;
    m_toOpen.clear();
    try {
        // A cancel asked for while the caller opened sources, or between
        // steps, ends the run here.
        if (m_phase != Phase::Start && m_root.CancelRequested())
            throw Cancelled();
        if (m_phase == Phase::Start) {
            begin();
            if (!m_toOpen.empty())
                return Step::Open;
        }
        while (m_phase == Phase::Rows) {
            rowStep();
            // Checked after the row, so each call in this phase prints at least one, even with a
            // time already past.
            if (m_phase == Phase::Rows && std::chrono::steady_clock::now() >= until)
                return Step::Going;
        }
        if (m_phase == Phase::Summary) {
            summary();
            if (!m_toOpen.empty())
                return Step::Open;
        }
    } catch (...) {
        // A run that stops keeps its finished pages: every page but the one
        // being made (a page is started as soon as the one before ends),
        // numbered among themselves. A cancel ends it so (the statement
        // stopped under it may have raised its own error); any other
        // failure goes on to the caller, who may show those pages.
        const bool cancelled = m_root.CancelRequested() && m_doc;
        if (m_doc) {
            // A failure before the first page or between steps may leave no unfinished page; the
            // comparison keeps a finished one from being removed.
            if (m_doc->pageCount() > m_finished)
                m_doc->removeLastPage();
            m_doc->Complete = false;
            m_doc->numberPages(pageTextFit());
        }
        clearRecords();
        m_phase = Phase::Done;
        // After a failure the root report gets no document, but m_doc keeps the finished pages. A
        // cancelled run hands them over as its result.
        if (!cancelled)
            throw;
        m_root.m_document = m_doc;
    }
    return Step::Done;
}

std::shared_ptr<Document> Generator::run()
{
    // With this set the run doesn't stop to ask for sources, and the limit below is never reached,
    // so proceed() goes through to the end.
    opensSources = true;
    while (proceed(std::chrono::steady_clock::time_point::max()) != Step::Done) {
    }
    return m_doc;
}

} // namespace orvex::report
