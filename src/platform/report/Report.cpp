/*
 * Finds elements in a report tree, binds handlers and row sources to the names its layout uses,
 * and runs the generator for a device. Handlers, pipelines and the cancel flag are kept in the
 * root report, so calls made on a sub-report climb to it first. Sources and handlers have to be in
 * place before generate() or Print(). Both name tables are keyed in upper case, with a second
 * lookup by exact spelling that is emptied whenever its table changes.
 */
#include "platform/report/Report.h"

#include "platform/report/Devices.h"
#include "platform/report/Generator.h"
#include "platform/report/ReportError.h"

namespace orvex::report {

// The inner report starts without a parent; until m_parent is set, its root() is itself and it
// sees none of the outer report's handlers or pipelines.
SubReport::SubReport()
    : Component(ComponentKind::SubReport)
    , m_report(std::make_unique<Report>())
{
}
SubReport::~SubReport() = default;

Component& Band::add(std::unique_ptr<Component> c)
{
    // The back pointer is set before the move, which leaves c null. The returned reference stays
    // good when the vector grows, because the component itself lives on the heap.
    c->m_band = this;
    m_components.push_back(std::move(c));
    return *m_components.back();
}

Report::Report() = default;
Report::~Report() = default;

Report& Report::root()
{
    Report* r = this;
    while (r->m_parent)
        r = r->m_parent;
    return *r;
}

const Report& Report::root() const
{
    const Report* r = this;
    while (r->m_parent)
        r = r->m_parent;
    return *r;
}

Band* Report::band(Band::Type type) const
{
    for (const auto& b : m_bands)
        if (b->type() == type)
            return b.get();
    return nullptr;
}

// Depth first in band order, and the first match wins: a sub-report's own name is tested before
// its contents, and those before the next component of the outer band. Bands are not matched here.
Component* Report::findComponent(const QString& name) const
{
    for (const auto& b : m_bands) {
        for (const auto& c : b->components()) {
            if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
                return c.get();
            if (c->kind() == ComponentKind::SubReport)
                if (Component* inner = static_cast<SubReport*>(c.get())->report().findComponent(name))
                    return inner;
        }
    }
    return nullptr;
}

Component& Report::component(const QString& name) const
{
    if (Component* c = findComponent(name))
        return *c;
    // The message names the root report, even when the search began in a sub-report.
    throw LayoutError(QStringLiteral("Report %1 has no component %2").arg(root().Name, name));
}

namespace {

template <typename T>
T& typed(const Report& r, const QString& name, ComponentKind kind, const char* what)
{
    Component& c = r.component(name);
    // The cast below is unchecked, so this comparison is what keeps a wrong kind from being read
    // as T.
    if (c.kind() != kind)
        throw LayoutError(
            QStringLiteral("Report %1: component %2 is not %3").arg(r.root().Name, name, QLatin1String(what)));
    return static_cast<T&>(c);
}

} // namespace

Label& Report::label(const QString& name) const { return typed<Label>(*this, name, ComponentKind::Label, "a label"); }

Image& Report::image(const QString& name) const { return typed<Image>(*this, name, ComponentKind::Image, "an image"); }

Variable& Report::variable(const QString& name) const
{
    return typed<Variable>(*this, name, ComponentKind::Variable, "a variable");
}

DBCalc& Report::calc(const QString& name) const { return typed<DBCalc>(*this, name, ComponentKind::DBCalc, "a sum"); }

Chart& Report::chart(const QString& name) const { return typed<Chart>(*this, name, ComponentKind::Chart, "a chart"); }

Band& Report::bandNamed(const QString& name) const
{
    for (const auto& b : m_bands) {
        if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
            return *b;
        for (const auto& c : b->components())
            if (c->kind() == ComponentKind::SubReport) {
                Report& inner = static_cast<SubReport*>(c.get())->report();
                for (const auto& ib : inner.m_bands)
                    if (ib->Name.compare(name, Qt::CaseInsensitive) == 0)
                        return *ib;
            }
    }
    throw LayoutError(QStringLiteral("Report %1 has no band %2").arg(root().Name, name));
}

// Gathers outer before inner: the report, then each band followed by the sub-reports in it. The
// pairs point into the live objects, so they hold only while the tree is unchanged.
void Report::collectEvents(std::vector<std::pair<ReportObject*, QString*>>& out)
{
    if (!BeforePrint.isEmpty())
        out.emplace_back(this, &BeforePrint);
    for (auto& b : m_bands) {
        if (!b->BeforePrint.isEmpty())
            out.emplace_back(b.get(), &b->BeforePrint);
        for (const auto& c : b->components())
            if (c->kind() == ComponentKind::SubReport)
                static_cast<SubReport*>(c.get())->report().collectEvents(out);
    }
}

void Report::bindHandlers(const HandlerMap& handlers)
{
    Report& top = root();
    std::vector<std::pair<ReportObject*, QString*>> events;
    top.collectEvents(events);
    // Every name is checked before any handler is stored, so a LayoutError leaves the earlier
    // bindings as they were. A key whose function is empty counts as missing.
    for (const auto& [sender, name] : events) {
        bool found = false;
        for (const auto& [key, h] : handlers)
            found = found || (key.compare(*name, Qt::CaseInsensitive) == 0 && h);
        if (!found) {
            const bool isBand = dynamic_cast<Band*>(sender) != nullptr;
            throw LayoutError(
                QStringLiteral("Report layout %1: %2 %3: unknown handler \"%4\"")
                    .arg(top.Name, isBand ? QStringLiteral("band") : QStringLiteral("report"), sender->Name, *name));
        }
    }
    // Adds to what was bound before: a key already present is replaced, the others stay.
    for (const auto& [key, h] : handlers)
        top.m_handlers[key.toUpper()] = h;
    // Misses are remembered too. A name looked up before this call would otherwise keep its cached
    // null and its new handler would never be found.
    top.m_handlerLookup.clear();
}

const EventHandler* Report::handlerFor(const QString& eventName) const
{
    const Report& top = root();
    const auto known = top.m_handlerLookup.constFind(eventName);
    if (known != top.m_handlerLookup.constEnd())
        return *known;
    // Pointers into the std::map stay valid as other handlers are added, which lets the lookup
    // hold them.
    auto it = top.m_handlers.find(eventName.toUpper());
    const EventHandler* h = it == top.m_handlers.end() || !it->second ? nullptr : &it->second;
    top.m_handlerLookup.insert(eventName, h);
    return h;
}

void Report::setPipeline(const QString& name, RowSource* source)
{
    Report& top = root();
    // Setting a name again, in any case, destroys its old Pipeline, so references from pipeline()
    // must not be kept across this call. The lookup holds raw pointers to it and is cleared for
    // the same reason.
    top.m_pipelines[name.toUpper()] = std::make_unique<Pipeline>(name, source);
    top.m_pipelineLookup.clear();
}

Pipeline& Report::pipeline(const QString& name) const
{
    const Report& top = root();
    const auto known = top.m_pipelineLookup.constFind(name);
    if (known != top.m_pipelineLookup.constEnd())
        return **known;
    auto it = top.m_pipelines.find(name.toUpper());
    if (it == top.m_pipelines.end())
        throw LayoutError(QStringLiteral("Report %1: pipeline %2 has no data source").arg(top.Name, name));
    // Only hits are remembered. "ppItens" and "PPITENS" become two lookup entries for one
    // pipeline.
    top.m_pipelineLookup.insert(name, it->second.get());
    return *it->second;
}

void Report::collectPipelineNames(std::vector<QString>& out) const
{
    // Keeps the first spelling and the order of first use: "ppA", "ppB", "PPA" gives "ppA", "ppB".
    auto add = [&out](const QString& n) {
        if (n.isEmpty())
            return;
        for (const QString& o : out)
            if (o.compare(n, Qt::CaseInsensitive) == 0)
                return;
        out.push_back(n);
    };
    add(DataPipeline);
    for (const auto& b : m_bands)
        for (const auto& c : b->components()) {
            // A DBMemo is read through DBText, so it has to remain derived from it.
            if (c->kind() == ComponentKind::DBText || c->kind() == ComponentKind::DBMemo)
                add(static_cast<DBText*>(c.get())->DataPipeline);
            else if (c->kind() == ComponentKind::DBCalc)
                add(static_cast<DBCalc*>(c.get())->DataPipeline);
            else if (c->kind() == ComponentKind::Chart)
                add(static_cast<Chart*>(c.get())->DataPipeline);
            else if (c->kind() == ComponentKind::SubReport)
                static_cast<SubReport*>(c.get())->report().collectPipelineNames(out);
        }
}

std::vector<Pipeline*> Report::usedPipelines()
{
    std::vector<QString> names;
    root().collectPipelineNames(names);
    std::vector<Pipeline*> out;
    // A single name without a pipeline raises LayoutError for the whole list.
    for (const QString& n : names)
        out.push_back(&pipeline(n));
    return out;
}

void Report::Cancel()
{
    Report& top = root();
    // The flag goes up before Interrupt, so that the request is already recorded when the running
    // statement is stopped.
    top.m_cancel = true;
    if (top.Interrupt)
        top.Interrupt();
}

std::shared_ptr<Document> Report::generate()
{
    if (m_parent)
        return root().generate();
    // Releases the previous document first; if the run throws, document() is null rather than
    // showing old pages.
    m_document.reset();
    m_document = Generator(*this).run();
    return m_document;
}

void Report::Print()
{
    Report& top = root();
    if (top.DeviceType == OutputDevice::PDFFile) {
        // Checked before generating, so a missing file name does not cost a whole run.
        if (top.TextFileName.isEmpty())
            throw ReportError(QStringLiteral("Relatório %1: nenhum arquivo informado para o PDF").arg(top.Name));
        const auto doc = top.generate();
        // A cancelled run leaves here, before the file is written.
        if (!doc->Complete)
            throw Cancelled();
        PdfDevice::write(*doc, top.TextFileName);
    } else if (top.DeviceType == OutputDevice::Printer) {
        PrinterDevice printer; // refuses before generating when there is no printer
        const auto doc = top.generate();
        if (!doc->Complete)
            throw Cancelled();
        // Declining the dialog ends quietly, without Cancelled; the generated pages stay in
        // document().
        if (top.ShowPrintDialog && !printer.setup(*doc))
            return;
        printer.print(*doc);
    } else {
        throw ReportError(QStringLiteral("Relatório %1: a saída \"%2\" precisa de uma janela de visualização")
                              .arg(top.Name, OutputDeviceName(top.DeviceType)));
    }
}

} // namespace orvex::report
