// VEN111 as a user runs it: the real report window on a host database,
// the filters typed, a click on "&Visualiza", the preview. The clock starts
// at the click and stops when the preview has painted page 1 (at the first
// turn of the event loop after that paint: the painted page is on its way
// to the screen), again when the last page is there (the run has ended),
// and once more when the preview's print button has written the whole
// report as a PDF (no printer: printing to file).
// bench/ven111_window.sh runs it on demo data of 1M invoice items for a
// month and a year and prints the figures.
//
//   bench_ven111_window window  DB COMPANY FROM TO PDF   click to first page, to last page, to whole PDF
//   bench_ven111_window queries DB COMPANY FROM TO       the floor: the window's own checks and the
//                                                        detail statement (AbrirRelatorio), then the
//                                                        summary's, both read to their end
//   bench_ven111_window cancel  DB COMPANY FROM TO MS    "Cancelar" clicked MS ms after "&Visualiza":
//                                                        click to the window answering again
//
// The session is user ORVEX (every team), the company the session's, all
// teams and agents. Prints one line of name=value: wall and CPU (process)
// milliseconds of each step, the pages, the rows and the peak resident
// memory (VmHWM) of the process. Run each in its own process.

#include "host/app/HostConnection.h"
#include "library/Library.h"
#include "platform/db/Connection.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/grid/DateEdit.h"
#include "platform/report/Devices.h"
#include "platform/report/QueryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "reports/U_RComissoesFaturamentoLiquidacao.h"
#include "templates/U_Preview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double peakRssMb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return double(std::atol(line.c_str() + 6)) / 1024.0;
    return 0;
}

// Wall and CPU time since the start.
struct Clock {
    QElapsedTimer wall;
    double cpuStart = 0;
    void start()
    {
        cpuStart = cpuMs();
        wall.start();
    }
    struct Reading {
        double wallMs = -1, cpuMs = -1;
    };
    Reading read() const { return {double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpuStart}; }
};

void print(const char* name, const Clock::Reading& r)
{
    std::printf(" %s_wall_ms=%.0f %s_cpu_ms=%.0f", name, r.wallMs, name, r.cpuMs);
}

// Types text into a control given the focus with a click, as a user does.
void type(QWidget* w, const QString& text)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

// "01/05/2024" as typed into the date editor's mask.
QString digits(const QString& date) { return QString(date).remove(u'/'); }

// Watches the preview: shown (the detail statement has run), page 1
// painted, the run ended (the last page there); then prints to file and
// closes it.
class PreviewWatch : public QObject {
public:
    PreviewWatch(const Clock& clock, QString pdf)
        : m_clock(clock)
        , m_pdf(std::move(pdf))
    {
    }
    Clock::Reading shown, firstPage, lastPage, wholePdf;
    int pages = 0;
    bool complete = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == F_Preview && shown.wallMs < 0) {
            shown = m_clock.read();
            orvex::report::Viewer* viewer = F_Preview->ppViewer1;
            auto previous = viewer->OnProgress;
            viewer->OnProgress = [this, previous, viewer](QObject* sender) {
                if (previous)
                    previous(sender);
                if (lastPage.wallMs < 0 && viewer->document() && !viewer->Generating()) {
                    lastPage = m_clock.read();
                    pages = viewer->PageCount();
                    complete = viewer->document()->Complete;
                    QTimer::singleShot(0, this, [this] { finish(); });
                }
            };
        } else if (event->type() == QEvent::Paint && F_Preview && firstPage.wallMs < 0 && !m_painted
                   && isPageArea(watched) && F_Preview->ppViewer1->AbsolutePageNo() == 1) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] {
                firstPage = m_clock.read();
                finish();
            });
        }
        return false;
    }

private:
    // The viewer's page area (not its thumbnail strip).
    static bool isPageArea(QObject* o)
    {
        auto* area = o->parent() ? qobject_cast<QAbstractScrollArea*>(o->parent()) : nullptr;
        return area && !qobject_cast<QListView*>(area) && area->parent() == F_Preview->ppViewer1
            && area->viewport() == o;
    }

    // Once page 1 was painted and the run has ended.
    void finish()
    {
        if (firstPage.wallMs < 0 || lastPage.wallMs < 0 || m_finished)
            return;
        m_finished = true;
        orvex::report::Viewer* viewer = F_Preview->ppViewer1;
        if (!m_pdf.isEmpty()) {
            viewer->AskPrintFileName = [this](const QString&) { return m_pdf; };
            QTest::mouseClick(F_Preview->B_Imprime, Qt::LeftButton);
            wholePdf = m_clock.read();
        }
        QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
    }

    const Clock& m_clock;
    QString m_pdf;
    bool m_painted = false;
    bool m_finished = false;
};

int run(const QString& mode, const QString& db, const QString& company, const QString& from, const QString& to,
        const QString& extra) // window: the PDF file; cancel: the delay in ms
{
    const QString pdf = mode == QLatin1String("window") ? extra : QString();
    orvex::forms::SetMessageBoxHandler([](const orvex::forms::TMessageBoxRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.Text));
        return orvex::forms::mrOk;
    });
    // No printer: the preview's print button writes a PDF file.
    orvex::report::SetPrinterProvider([] { return std::unique_ptr<QPrinter>(); });

    auto host = orvex::host::openHostSession(db, QStringLiteral("ORVEX"), QStringLiteral("1"), company);
    orvex::library::CarregarBiblioteca();
    const orvex::host::LentHandle handle(*host.connection);
    orvex::library::DBSync(handle.get());

    auto* janela = orvex::forms::Application().CreateForm<TF_RComissoesFaturamentoLiquidacao>();
    janela->show();
    janela->activateWindow();
    if (!QTest::qWaitForWindowActive(janela))
        std::fprintf(stderr, "the window did not become active\n");
    if (janela->CodigoEmpresa() != company.toDouble()) {
        std::fprintf(stderr, "company %s is not in ORVEX's list\n", qPrintable(company));
        return 1;
    }
    type(janela->edtDataFatIni, digits(from));
    type(janela->edtDataFatFim, digits(to));

    Clock clock;
    int status = 0;
    std::printf("mode=%s company=%s from=%s to=%s", qPrintable(mode), qPrintable(company), qPrintable(from),
                qPrintable(to));
    if (mode == QLatin1String("queries")) {
        clock.start();
        janela->AbrirRelatorio();
        const Clock::Reading detail = clock.read();
        janela->Relatorio.AbrirResumo(); // the report runs it when the pages reach the summary
        const Clock::Reading opened = clock.read();
        // Every field of every row, as the report's pipelines read them.
        qint64 rows = 0;
        for (orvex::db::Query* q : {&janela->Relatorio.Q_Relatorio, &janela->Relatorio.QResumo}) {
            orvex::report::QueryRowSource source(*q);
            const int fields = int(source.fieldNames().size());
            for (source.first(); !source.eof(); source.next(), ++rows)
                for (int i = 0; i < fields; ++i)
                    (void)source.value(i);
        }
        print("detail", detail);
        print("open", opened);
        print("queries", clock.read());
        std::printf(" rows=%lld", rows);
    } else if (mode == QLatin1String("cancel")) {
        // The statements running aside: "Cancelar" after the delay given,
        // then how long until the window answers again.
        Clock::Reading clicked, back;
        QTimer::singleShot(extra.toInt(), janela, [&] {
            clicked = clock.read();
            QTest::mouseClick(janela->B_Cancelar, Qt::LeftButton);
        });
        clock.start();
        QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
        back = clock.read();
        print("cancel_clicked", clicked);
        print("window_back", back);
        std::printf(" cancel_to_back_ms=%.0f preview=%d", back.wallMs - clicked.wallMs, F_Preview ? 1 : 0);
        if (clicked.wallMs < 0 || !janela->B_Visualiza->isEnabled())
            status = 1;
    } else {
        PreviewWatch watch(clock, pdf);
        qApp->installEventFilter(&watch);
        clock.start();
        QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
        qApp->removeEventFilter(&watch);
        print("shown", watch.shown);
        print("first_page", watch.firstPage);
        print("last_page", watch.lastPage);
        if (!pdf.isEmpty())
            print("whole_pdf", watch.wholePdf);
        std::printf(" pages=%d complete=%d", watch.pages, int(watch.complete));
        if (watch.firstPage.wallMs < 0 || watch.lastPage.wallMs < 0)
            status = 1;
    }
    std::printf(" peak_rss_mb=%.1f\n", peakRssMb());
    janela->Free();
    orvex::library::LibExit();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool window = args.size() == 7 && args[1] == QLatin1String("window");
    const bool cancel = args.size() == 7 && args[1] == QLatin1String("cancel");
    const bool queries = args.size() == 6 && args[1] == QLatin1String("queries");
    if (!window && !queries && !cancel) {
        std::fprintf(stderr,
                     "usage: bench_ven111_window window DB COMPANY FROM TO PDF\n"
                     "       bench_ven111_window queries DB COMPANY FROM TO\n"
                     "       bench_ven111_window cancel DB COMPANY FROM TO MS\n");
        return 2;
    }
    try {
        return run(args[1], args[2], args[3], args[4], args[5], queries ? QString() : args[6]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ven111_window: %s\n", e.what());
        return 1;
    }
}
