#pragma once
// The page generator: walks a report's pipelines and bands and lays the
// bands out on pages as display lists. Rows in, pages out; handlers are
// called before each band instance prints.
//
// A run goes at once (run()) or in steps, so that a viewer shows the pages
// as they come while its window goes on answering:
//
//   Generator g(report);
//   while (g.proceed(now + 20ms) != Generator::Step::Done)
//       ...; // show g.document()'s first g.finishedPages() pages
//   std::shared_ptr<Document> doc = g.result();
//
// Both give the same pages.

#include "platform/report/Paginator.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace orvex::report {

class Generator {
public:
    explicit Generator(Report& root);
    ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    // The pages; when the run is cancelled (Report::Cancel), the ones
    // finished until then in a document that is not Complete. Any other
    // failure raises.
    std::shared_ptr<Document> run();

    // The run in steps. proceed() goes on until `until` (checked after each
    // row of the report's own pipeline), the end of the run (Done), or a
    // source that opens on demand (RowSource::opensOnDemand) is needed
    // (Open): the caller then opens sourcesToOpen(), on any thread, and
    // proceeds. With opensSources set the generator opens them itself and
    // never says Open. A failure other than a cancel raises; the run is
    // over then, its finished pages in result(), not Complete.
    enum class Step { Going, Open, Done };
    Step proceed(std::chrono::steady_clock::time_point until);
    bool opensSources = false;
    const std::vector<RowSource*>& sourcesToOpen() const { return m_toOpen; }
    bool done() const { return m_phase == Phase::Done; }

    // The document being made: its pages before finishedPages() are
    // finished (their page variables not numbered yet), with the map's
    // nodes and the regions on them. Empty before the first step.
    const Document* document() const { return m_doc.get(); }
    int finishedPages() const { return m_finished; }
    // The document made, once Done; the report's document() then too
    // (unless the run failed).
    std::shared_ptr<Document> result() const { return done() ? m_doc : nullptr; }
    // Numbers page index of a copy of the pages as far as they are known
    // ("Página 3 de ?"), fitted as the run fits them.
    void numberCopy(Document& copy, int index, int count);

    // Rows of the report's own pipeline read so far, and how many it has
    // (-1 while its source does not know).
    int rowsRead() const { return m_rowsRead; }
    int rowsTotal() const;

private:
    enum class Phase { Start, Rows, Summary, Done };
    void begin();
    void rowStep();
    void summary();
    void finishRun();
    // Sources that open on demand among the pipelines named, still closed.
    std::vector<RowSource*> closedSources(const std::vector<QString>& names) const;
    // Opens them, or leaves them to the caller (true: wait).
    bool needSources(const std::vector<QString>& names);

    using Row = std::vector<QVariant>;

    // Rows of one pipeline with read-ahead (groups kept together need to
    // see their rows before printing them).
    struct Cursor {
        const Report* root = nullptr; // asked for a cancel before each row
        RowSource* source = nullptr;
        int fields = 0;
        std::deque<Row> ahead; // ahead[0] is the current row
        Row previous;
        bool consumed = false; // read to its end once
        std::size_t read = 0; // rows taken from the source since start()
        void start();
        bool fetch();
        bool eof() const { return ahead.empty(); }
        const Row* peek(std::size_t k);
        void advance();
    };

    // A component with its resolved field.
    struct Bound {
        Component* component;
        Pipeline* pipeline = nullptr;
        int field = -1;
    };
    // A text component's lines, as the band prints them.
    struct Prepared {
        const Bound* bound;
        QStringList lines; // memos
    };

    void bindTree(Report& r);
    void bindBand(Band& b);
    Pipeline* pipelineFor(Report& r, const QString& name, const QString& where);
    void checkEvent(const QString& eventName, const QString& where);
    void fire(ReportObject& sender, const QString& eventName);

    void startPage();
    void finishPage();
    void newPage();
    // The page header's height as it prints now (0 when hidden).
    double headerHeight() const;
    PageFrame pageFrame() const;

    void runReport(Report& r, double x0);
    void runRows(Report& r, Pipeline& pipe, double x0);
    // One row of r: the group footers and headers it closes and opens, its
    // detail band.
    void printRow(Report& r, Pipeline& pipe, Cursor& cursor, bool first, double x0);
    // After the last row: the last group footers.
    void endRows(Report& r, Pipeline& pipe, Cursor& cursor, bool first, double x0);
    void bindRoot();
    void bindGroups(Report& r);
    Document::FitPageText pageTextFit();
    void clearRecords() noexcept;
    static void bandPipelines(const Band& b, std::vector<QString>& out);
    Cursor& cursorFor(Report& r, Pipeline& pipe);
    void printBand(Band& b, double x0);
    // Prints a chart where the bands have come to, or at the top of the
    // next page when it does not fit this one; the bands go on below it.
    // False when it has no rows to show (nothing printed).
    bool printChart(const Bound& bd, double x0);
    // The rows of a chart's pipeline, read from the first.
    ChartData readChart(const Bound& bd);
    double measureBand(Band& b, std::vector<Prepared>* prepared);
    void place(const Bound& bd, const Prepared* prep, double x0, double y0, double bandHeight);
    QString fieldText(const Bound& bd) const;
    // Draws a text in a component's box, clipped to it or auto-sized.
    void putText(const TextComponent& t, double x, double y, double w, double h, QString s);
    const TextMetrics& metrics(const FontSpec& f);

    double heightWithRecord(Band* b, Pipeline& pipe, const Row* row);
    // The height of group g from the current row on, headers and footers
    // included, over at most maxLines lines (footers only when the group
    // ends within them). Runs the bands' events on the rows ahead, as
    // printing will, and leaves band visibility as it was.
    double groupHeight(Report& r, Pipeline& pipe, Cursor& c, std::size_t g, std::size_t maxLines);
    void keepGroupTogether(Report& r, Pipeline& pipe, Cursor& c, std::size_t g);
    void preventOrphans(Report& r, Pipeline& pipe, Cursor& c, std::size_t g);
    void breakIfShort(double needed);

    // Notes the start of group g of r at the current row, for the map.
    void startOutline(Report& r, std::size_t g, const Row& row);
    // The groups started so far begin at top of the current page.
    void placeOutline(double top);
    void accumulate(Report& r);
    void resetCalcs(Report& r, const QString& group);
    // Forgets the repeated values that print again when the groups from
    // level on start (-1: a new page, all of them).
    void forgetRepeated(int level);

    Report& m_root;
    Phase m_phase = Phase::Start;
    std::vector<RowSource*> m_toOpen;
    // Pipelines that only the summary band reads and whose sources open on
    // demand: the band is bound once they are open.
    std::vector<QString> m_summaryOnly;
    bool m_summaryBound = true;
    // The root's rows between steps.
    Cursor* m_rows = nullptr;
    bool m_firstRow = true;
    int m_finished = 0;
    int m_rowsRead = 0;
    std::vector<Pipeline*> m_records; // cleared when the run ends, on every path
    std::shared_ptr<Document> m_doc;
    std::unique_ptr<PageBuilder> m_builder;
    Paginator m_pages;
    bool m_inPageBand = false;
    QDateTime m_printTime;

    std::unordered_map<const Band*, std::vector<Bound>> m_bound;
    std::unordered_map<const Report*, std::vector<Bound>> m_calcs;
    // A chart's category field, then its series' fields.
    std::unordered_map<const Chart*, std::vector<int>> m_chartFields;
    std::unordered_map<const Report*, std::vector<int>> m_groupFields;
    std::unordered_map<const Report*, std::vector<int>> m_outlineFields; // the map's titles
    // Groups started whose first band has not printed yet: their map nodes
    // point where that band lands.
    std::vector<OutlineEntry> m_pendingOutline;
    std::unordered_map<const Component*, QString> m_lastPrinted; // suppressed repeats
    std::unordered_map<const Component*, int> m_suppressLevel; // group whose break field it shows
    std::vector<std::pair<FontSpec, std::unique_ptr<TextMetrics>>> m_metrics;
    std::unordered_map<const Report*, std::unique_ptr<Cursor>> m_cursors;
};

} // namespace orvex::report
