#pragma once
// A banded report: a declarative layout (page set-up in millimetres, bands,
// components, groups, sub-reports, event names) loaded from a resource
// file, bound by name to its window's handlers and to data pipelines, then
// generated into display lists and sent to a device.
//
//   auto r = Report::load(":/reports/ven111.json");
//   r->bindHandlers({{"ppDetailBand1BeforePrint", [this](ReportObject& s) { ... }}});
//   r->setPipeline("ppBDERelatorio", &querySource);
//   r->DeviceType = OutputDevice::PDFFile; r->TextFileName = path; r->Print();

#include "platform/report/Components.h"
#include "platform/report/DisplayList.h"
#include "platform/report/OutputDevice.h"
#include "platform/report/RowSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvex::report {

class Group;
class Report;

using EventHandler = std::function<void(ReportObject& sender)>;
// Handlers of a window, by the names its layouts use.
using HandlerMap = std::map<QString, EventHandler>;

struct PageSetup {
    double PaperWidth = 210.0; // as printed, after orientation
    double PaperHeight = 297.0;
    bool Landscape = false;
    double MarginTop = 6.35, MarginBottom = 6.35, MarginLeft = 6.35, MarginRight = 6.35;
    QString DocumentName = QStringLiteral("Report");
    double printableWidth() const { return PaperWidth - MarginLeft - MarginRight; }
};

class Band : public ReportObject {
public:
    enum class Type { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
    Band(Type type, Report& owner)
        : m_type(type)
        , m_report(owner)
    {
    }
    Type type() const { return m_type; }
    Report& report() const { return m_report; }
    Group* group() const { return m_group; }

    double Height = 0; // mm
    bool Stretch = false; // grows with memos and sub-reports
    // Settable by handlers, also while printing (before-print of another
    // band decides whether this one prints next).
    bool Visible = true;
    QString BeforePrint; // handler name

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    Component& add(std::unique_ptr<Component> c);

private:
    friend class LayoutReader;
    Type m_type;
    Report& m_report;
    Group* m_group = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
};

class Group : public ReportObject {
public:
    QString BreakField;
    // The field whose text names the group's instances in the report map
    // (the break field when empty).
    QString OutlineField;
    // A group's lines go to one page when they do not fit the rest of the
    // page but fit a fresh one.
    bool KeepTogether = false;
    // Never leave the group's header, or its first line alone, at a page's
    // foot: the header, the first line and what follows it (the second
    // line, or the footers of a one-line group) start on one page.
    bool PreventOrphans = false;
    Band* Header = nullptr;
    Band* Footer = nullptr;
};

class Report : public ReportObject {
public:
    Report();
    ~Report() override;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Loads a layout file (a Qt resource path or a file path). LayoutError
    // names the element at fault.
    static std::unique_ptr<Report> load(const QString& path);
    static std::unique_ptr<Report> fromJson(const QByteArray& json, const QString& origin);

    PageSetup Page;
    QString DataPipeline; // the pipeline whose rows drive the detail band
    QString BeforePrint; // handler name, once per generation

    // Output settings, as the preview and export windows use them.
    OutputDevice DeviceType = OutputDevice::Screen;
    QString TextFileName; // the PDFFile device's file
    bool AllowPrintToFile = false;
    bool ShowPrintDialog = true;
    QString DefaultFileName = QStringLiteral("Report.pdf");
    bool PreviewThumbnails = false;
    bool Outline = true;

    Report* parent() const { return m_parent; }
    Report& root();
    const Report& root() const;
    const std::vector<std::unique_ptr<Band>>& bands() const { return m_bands; }
    const std::vector<std::unique_ptr<Group>>& groups() const { return m_groups; }
    Band* band(Band::Type type) const; // the first band of that type, or none

    // Elements by name, over this report and its sub-reports. LayoutError
    // when there is none (or it is another kind of component).
    Component& component(const QString& name) const;
    Component* findComponent(const QString& name) const;
    Band& bandNamed(const QString& name) const;
    Label& label(const QString& name) const;
    Image& image(const QString& name) const;
    Variable& variable(const QString& name) const;
    DBCalc& calc(const QString& name) const;
    Chart& chart(const QString& name) const;

    // Binds every event name of the layout tree to a handler of the window.
    // LayoutError naming the element and the handler when one is missing.
    void bindHandlers(const HandlerMap& handlers);
    // The source behind a pipeline name of the layout (not owned; the
    // engine never opens or closes it).
    void setPipeline(const QString& name, RowSource* source);
    // The pipeline, for handlers reading the printed record.
    Pipeline& pipeline(const QString& name) const;

    // Generation status, page by page ("Gerando página 3"). Called on the
    // thread that generates.
    std::function<void(const QString&)> OnStatus;
    // Called on the thread that generates each time a page is finished,
    // with the document being made and the page's index (its page
    // variables are numbered at the end of the run).
    std::function<void(const Document& doc, int index)> OnPage;

    // Stops a run from any thread: the generation stops at its next row or
    // page and Interrupt (set before the run, not changed during it) stops
    // the statement the report's sources are running. generate() then
    // gives the pages finished so far, numbered among themselves, in a
    // document that is not Complete; Print() prints nothing and raises
    // Cancelled. A request stays until ResetCancel(), so that one made
    // before generation starts (while the owner's statements run) is kept.
    void Cancel();
    bool CancelRequested() const { return root().m_cancel.load(std::memory_order_relaxed); }
    void ResetCancel() { root().m_cancel = false; }
    std::function<void()> Interrupt;
    // Names what a printed band stands for (its pipelines still on the
    // band's record): a non-empty key makes the band's place on its page a
    // region of the document (Document::regionAt), which a viewer hands to
    // OnRegionActivate when the user double-clicks it or presses Enter on it.
    // RegionKey is called on the thread that generates.
    std::function<QString(Band& band)> RegionKey;
    std::function<void(const QString& key)> OnRegionActivate;
    // The time printed by the date and time variables; now when not set.
    QDateTime PrintDateTime;

    // Generates the pages (a pure run over the pipelines: rows in, display
    // lists out, handlers called on the way).
    std::shared_ptr<Document> generate();
    // Generates and sends the pages to DeviceType (Printer, PDFFile).
    // Screen needs a viewer: Print() then raises a ReportError.
    void Print();
    // The last generated document.
    std::shared_ptr<Document> document() const { return m_document; }

private:
    friend class LayoutReader;
    friend class Generator;
    void collectEvents(std::vector<std::pair<ReportObject*, QString*>>& out);
    const EventHandler* handlerFor(const QString& eventName) const;
    // The pipelines the layout tree reads, each with its source.
    std::vector<Pipeline*> usedPipelines();
    void collectPipelineNames(std::vector<QString>& out) const;

    Report* m_parent = nullptr;
    std::vector<std::unique_ptr<Band>> m_bands;
    std::vector<std::unique_ptr<Group>> m_groups;
    std::map<QString, EventHandler> m_handlers; // root only
    std::map<QString, std::unique_ptr<Pipeline>> m_pipelines; // root only
    // The same, by the names as callers spell them (the generator and the
    // handlers look them up for every row); root only.
    mutable QHash<QString, const EventHandler*> m_handlerLookup;
    mutable QHash<QString, Pipeline*> m_pipelineLookup;
    std::shared_ptr<Document> m_document;
    std::atomic<bool> m_cancel{false}; // root only
};

} // namespace orvex::report
