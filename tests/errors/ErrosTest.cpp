// The error window as the application's exception event, on a real host
// database: both roads of Translate with their failure rules, the window
// driven with real keys while it is shown modally, the clipboard text byte
// for byte, and the inconsistency window with its printed report.

#include "data/HostDatabase.h"
#include "data/U_Datamodule_Library.h"
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Error.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Dispatch.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

using orvex::forms::Application;
using orvex::test::HostDatabase;

namespace {

// Answers the modal windows as they come up, one step per showing, in
// order; a window left without a step is closed and counted as unexpected.
class ModalSteps : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;
    // The timer also fires inside the event loop that a modal window runs, so a window can be
    // answered while the call that showed it is still waiting. Build this object before the call
    // that brings up the window.
    explicit ModalSteps(std::deque<Step> steps)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    std::vector<QString> unexpected;
    // Counted when a step is handed out, before it has run.
    int answered = 0;
    // True once the last step has been handed out; a step is removed from the queue before it
    // runs.
    bool done() const { return m_steps.empty(); }

protected:
    // Forgetting the window when it hides lets Poll treat its next showing as a new one. Returning
    // false passes the event on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The same window may come up again (F_Erro is reused).
        if (event->type() == QEvent::Hide && watched == m_last)
            m_last = nullptr;
        return false;
    }

private:
    void Poll()
    {
        // Only the active modal window is looked at, and the one already answered is skipped;
        // otherwise every tick would spend another step on the same showing.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        // Installing the same filter again on a reused window does not double it, since Qt keeps
        // one entry per filter object.
        modal->installEventFilter(this);
        // Closing the window that has no step ends its modal loop, so a surprise shows up as a
        // failed check and not as a test that hangs.
        if (m_steps.empty()) {
            unexpected.push_back(modal->windowTitle());
            modal->close();
            return;
        }
        // The step leaves the queue before it is scheduled, so a second window opened by this step
        // finds its own step at the front.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        ++answered;
        // Outside the poll, so that a window the step brings up is answered
        // while the step waits for it.
        QTimer::singleShot(0, modal, [step, modal] { step(modal); });
    }
    std::deque<Step> m_steps;
    // The pointer clears itself when the window is destroyed, so a later window at the same
    // address is not mistaken for the old one.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Host functions replaced by test doubles that count their calls.
struct Spy {
    int calls = 0;
    std::string error; // raised when not empty
    std::string sql; // run on the connection when called
    std::string text; // the result when not empty (else null)
};

// Replace passes the Spy as the function's user data. The call is counted first, so a call that
// fails counts as well; then the error, the SQL and the result text are tried in that order.
void SpyFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* spy = static_cast<Spy*>(sqlite3_user_data(ctx));
    ++spy->calls;
    // A set error ends the call here, so the SQL and the text of the same Spy are not used.
    if (!spy->error.empty())
        return sqlite3_result_error(ctx, spy->error.c_str(), -1);
    if (!spy->sql.empty()) {
        char* err = nullptr;
        // The SQL runs on the connection that is executing the calling statement, so it sees the
        // same temporary tables.
        if (sqlite3_exec(sqlite3_context_db_handle(ctx), spy->sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // SQLite copies the message, which is why err can be freed straight afterwards.
            sqlite3_result_error(ctx, err, -1);
            sqlite3_free(err);
            return;
        }
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the result does not depend on the Spy's
    // string staying unchanged.
    if (!spy->text.empty())
        return sqlite3_result_text(ctx, spy->text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_result_null(ctx);
}

const char* const kGrava = "orvex_fis__pkg_inconsistencia_contabil__grava_inconsistencia";
const char* const kZera = "orvex_fis__pkg_inconsistencia_contabil__zera_inconsistencia";
const char* const kEmpresa = "orvex__pkg_orvex__get_empresa";
const char* const kSysdate = "orvex_sysdate";

class ErroTest : public ::testing::Test {
protected:
    // The handler reads the global F_Erro on each error and does not capture the window, so F_Erro
    // must be set for as long as the handler is installed.
    void SetUp() override
    {
        module.Database1.SetHandle(host.connection.get());
        F_Erro = Application().CreateForm<TF_Erro>(nullptr);
        Application().OnException = [](QObject* s, const std::exception& e) { F_Erro->Translate(s, e); };
    }
    // The order matters: the handler goes first because it uses F_Erro, then the window, then the
    // windows waiting for deferred deletion, and the connection is detached last, while host still
    // owns it.
    void TearDown() override
    {
        Application().OnException = nullptr;
        delete F_Erro;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // released windows go
        module.Database1.SetHandle(nullptr);
    }

    // SQLite tells functions apart by name and argument count, so a wrong count would add a second
    // function beside the host's and leave the spy uncalled. Only the address of spy is stored, so
    // it must outlive the calls made to the function.
    void Replace(const char* name, int args, Spy& spy)
    {
        ASSERT_EQ(sqlite3_create_function_v2(host.native(), name, args, SQLITE_UTF8, &spy, &SpyFunction, nullptr,
                                             nullptr, nullptr),
                  SQLITE_OK);
    }

    // Counts the rows directly on the connection, without the window's query. The statement is
    // finalized so that it does not stay open on the host database.
    int Inconsistencias()
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(host.native(), "SELECT count(*) FROM orvex_fis__inconsistencia_contabilizacao", -1, &s,
                           nullptr);
        sqlite3_step(s);
        const int n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    }

    // Runs Translate for an error with message text, as the dispatch does.
    static void Raise(const QString& text)
    {
        // The error goes through the dispatch to Application().OnException and so to Translate.
        // The call comes back only after the windows it caused have closed, so the ModalSteps must
        // already exist.
        orvex::forms::Dispatch(nullptr, [&] { throw orvex::db::DatabaseError(text); });
    }

    // Reads the message whether or not the window is showing, since the window is only hidden
    // between errors.
    static QString Memo() { return F_Erro->Memo1->Text(); }

    // Members are destroyed in reverse order, so module goes before the folder and the connection
    // it was built to use.
    HostDatabase host;
    QTemporaryDir folder;
    TDataModule_Library module{nullptr, folder.path()};
};

// Closes the error window with Enter typed into its message, as the user
// does; the message holds the focus.
ModalSteps::Step PressEnter(QString* memo = nullptr)
{
    // The step runs later, so the string behind memo must outlive the ModalSteps that holds it. A
    // null memo means that the text is not wanted.
    return [memo](QWidget* modal) {
        ASSERT_EQ(modal, F_Erro);
        if (memo)
            *memo = F_Erro->Memo1->Text();
        // Focus arrives through events after the window is shown, so the step waits up to two
        // seconds; a key sent earlier would not prove that the message takes Enter by itself.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == F_Erro->Memo1; }, 2000))
            << "the message holds the focus";
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
    };
}

TEST_F(ErroTest, OrdinaryRoadShowsTheDatabasesMessageAndEnterClosesIt)
{
    QString shown;
    ModalSteps steps({PressEnter(&shown)});
    // The window shows the friendly text for the code, while the technical text keeps the
    // database's wording in full.
    Raise(QStringLiteral("ORA-00001: unique constraint (ORVEX.PK_X) violated"));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(
        shown,
        "Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma identificação.");
    EXPECT_EQ(F_Erro->MensagemTecnica(), "ORA-00001: unique constraint (ORVEX.PK_X) violated");
    EXPECT_FALSE(F_Erro->isVisible()) << "hidden, kept for the next error";
    EXPECT_EQ(F_Erro->ModalResult(), orvex::forms::mrOk);
    // The lookup must leave no statement open, whichever message it found.
    EXPECT_EQ(host.openStatements(), 0);
}

// Without a row of its own, the first line is shown with the code and the stack lines removed:
// "ORA-20001: Pedido 112 bloqueado: limite..." keeps everything after the first colon and space,
// including the second colon.
TEST_F(ErroTest, AnApplicationErrorShowsItsOwnTextUnlessTheMessageTableHasARowForIt)
{
    const QString technical = QStringLiteral("ORA-20001: Pedido 112 bloqueado: limite de crédito excedido.\n"
                                             "ORA-06512: em \"ORVEX_VEN.PKG_PEDIDO\", line 40\n"
                                             "ORA-06512: em line 1");
    struct Case {
        const char* hostRows; // run on the host database first
        const char* shown;
    };
    // The order of the cases matters: the row inserted by the second stays in the table, so the
    // case without a row has to run first.
    const Case cases[] = {
        {"", "Pedido 112 bloqueado: limite de crédito excedido."},
        {"INSERT INTO orvex__mensagem_erro (codigo, prioridade, mensagem) VALUES "
         "('ORA-20001', 10, 'Pedido bloqueado. Procure o departamento financeiro.')",
         "Pedido bloqueado. Procure o departamento financeiro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (*c.hostRows)
            host.exec(c.hostRows);
        QString shown;
        ModalSteps steps({PressEnter(&shown)});
        Raise(technical);
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(F_Erro->MensagemTecnica(), technical) << "the technical text keeps the code and the stack";
    }
}

// With both functions replaced by spies that do nothing, the accounting road finds no rows and
// opens no window. The calls of grava therefore tell which road was taken.
TEST_F(ErroTest, MarkerChoosesTheRoadCaseSensitivelyAnywhereInTheText)
{
    Spy grava, zera;
    Replace(kGrava, 0, grava);
    Replace(kZera, 0, zera);
    struct Case {
        const char* text;
        bool accounting;
    };
    for (const Case& c :
         {Case{"ORA-20001: ctb_online: lançamento recusado", false}, Case{"ORA-20001: Ctb_Online", false},
          Case{"CTB_ONLINE", true}, Case{"ORA-20001: erro CTB_ONLINE na contabilização\nORA-06512: at line 3", true}}) {
        SCOPED_TRACE(c.text);
        // The spy counts across all cases, so each case looks only at the difference.
        const int before = grava.calls;
        // The accounting cases get no steps, so a window that came up there would be closed and
        // reported as unexpected.
        ModalSteps steps(c.accounting ? std::deque<ModalSteps::Step>{} : std::deque<ModalSteps::Step>{PressEnter()});
        Raise(QString::fromUtf8(c.text));
        EXPECT_TRUE(steps.done());
        EXPECT_TRUE(steps.unexpected.empty());
        EXPECT_EQ(grava.calls - before, c.accounting ? 1 : 0);
        // Only the ordinary road sets the technical text; after an accounting error it still
        // belongs to an earlier one.
        if (!c.accounting) {
            EXPECT_EQ(F_Erro->MensagemTecnica(), QString::fromUtf8(c.text));
        }
    }
}

// Both the pointer and the texts are compared: the same window must come up twice, and nothing of
// the first error may remain in it.
TEST_F(ErroTest, TwoErrorsInARowReuseTheWindowWithTheSecondText)
{
    QString first, second;
    ModalSteps steps({PressEnter(&first), PressEnter(&second)});
    const TF_Erro* window = F_Erro;
    Raise(QStringLiteral("ORA-00054: resource busy"));
    Raise(QStringLiteral("ORA-02292: integrity constraint violated - child record found"));
    EXPECT_EQ(steps.answered, 2);
    EXPECT_EQ(F_Erro, window);
    EXPECT_EQ(first, "O registro está em uso por outro usuário. Aguarde alguns instantes e tente novamente.");
    EXPECT_EQ(second, "Este registro não pode ser excluído porque existem outros registros que dependem dele.");
    EXPECT_EQ(F_Erro->MensagemTecnica(), "ORA-02292: integrity constraint violated - child record found");
}

TEST_F(ErroTest, NullMessageShowsAnEmptyWindowAndLineBreaksMakeLines)
{
    // Deleting the '*' row takes away the general text, so ORA-00600 finds no message at all and
    // the result is null. The second row mixes CR LF with a bare LF to show that each counts as
    // one line break.
    host.exec(
        "DELETE FROM orvex__mensagem_erro WHERE codigo = '*';"
        "INSERT INTO orvex__mensagem_erro (codigo, prioridade, mensagem) VALUES "
        "('ORA-09999', 1, 'Primeira linha.' || char(13) || char(10) || 'Segunda linha.' || char(10) || 'Terceira.')");
    QString empty, lines;
    ModalSteps steps({PressEnter(&empty), PressEnter(&lines)});
    Raise(QStringLiteral("ORA-00600: internal error code"));
    Raise(QStringLiteral("ORA-09999: x"));
    EXPECT_EQ(steps.answered, 2);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(lines, "Primeira linha.\nSegunda linha.\nTerceira.");
    // Three blocks prove that the breaks became real lines; a stray CR that made a line of its own
    // would give four.
    EXPECT_EQ(F_Erro->Memo1->blockCount(), 3);
}

TEST_F(ErroTest, CopyPutsBothTextsOnTheClipboardWithCrLfLineEnds)
{
    host.exec("INSERT INTO orvex__mensagem_erro (codigo, prioridade, mensagem) VALUES "
              "('ORA-09998', 1, 'Não foi possível gravar.' || char(10) || 'Tente de novo.')");
    // A known old text is put there first, so the final check cannot pass on something left over
    // from before.
    orvex::forms::SetClipboardText(QStringLiteral("old"));
    ModalSteps steps({[](QWidget*) {
        // A right click on the message opens its menu; a click on the item.
        QWidget* viewport = F_Erro->Memo1->viewport();
        // The event goes to the viewport because a scroll area receives its mouse and menu events
        // there, not on the outer widget.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(viewport, &event);
        ASSERT_TRUE(F_Erro->PopupMenu1->isVisible());
        // The click is aimed at the middle of the item's rectangle inside the menu, so the item is
        // chosen as a user would and not triggered directly.
        QTest::mouseClick(F_Erro->PopupMenu1, Qt::LeftButton, {},
                          F_Erro->PopupMenu1->actionGeometry(F_Erro->Copiarinformaestcnicas1).center());
        EXPECT_FALSE(F_Erro->PopupMenu1->isVisible());
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Enter); // Enter of the keypad closes it too
    }});
    Raise(QStringLiteral("ORA-09998: falha\nORA-06512: at \"ORVEX.X\", line 7"));
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(F_Erro->isVisible());
    // The shown message gets CR LF for its line breaks, but the technical text keeps the bare LF
    // it arrived with; only the line end after it is CR LF. The literal is split before "cnica"
    // because a hex escape takes in every hex digit that follows, and c is one.
    const QByteArray expected = "****** Mensagem Exibida ******\r\n"
                                "N\xc3\xa3o foi poss\xc3\xadvel gravar.\r\nTente de novo.\r\n"
                                "\r\n"
                                "****** Mensagem T\xc3\xa9"
                                "cnica ******\r\n"
                                "ORA-09998: falha\nORA-06512: at \"ORVEX.X\", line 7\r\n";
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), expected);
}

// Pins the window's fixed layout and menu, so a change of position, caption or shortcut has to be
// made here as well.
TEST_F(ErroTest, ContextMenuHoldsTheTwoItemsAndOpensOnTheMessageOnly)
{
    const auto items = F_Erro->PopupMenu1->Items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->Caption(), "Copiar informações técnicas");
    EXPECT_TRUE(items[0]->ShortCut().isEmpty());
    EXPECT_EQ(items[1]->Caption(), "Fechar");
    EXPECT_EQ(items[1]->ShortCut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(orvex::forms::PopupMenuOf(F_Erro->Memo1), F_Erro->PopupMenu1);
    // The form itself has no menu, so it must hang on the message and not on the window around it.
    EXPECT_EQ(orvex::forms::PopupMenuOf(F_Erro), nullptr);
    EXPECT_TRUE(F_Erro->Memo1->isReadOnly());
    EXPECT_EQ(F_Erro->Memo1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(F_Erro->Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_EQ(F_Erro->Image2->geometry(), QRect(164, 14, 53, 57));
    // The background picture covers the whole 479 by 208 window, which has no frame; the size
    // checked below must change together with it.
    EXPECT_EQ(F_Erro->Image1->geometry(), QRect(0, 0, 479, 208));
    EXPECT_EQ(F_Erro->SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_EQ(F_Erro->SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(F_Erro->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(F_Erro->size(), QSize(479, 208));
    EXPECT_EQ(F_Erro->Caption(), "Mensagem");
}

TEST_F(ErroTest, AFailingLookupLeavesTranslateAndKeepsThePreviousMessage)
{
    // A first error is shown normally, so there is a previous message that the failing one could
    // wrongly overwrite.
    ModalSteps first({PressEnter()});
    Raise(QStringLiteral("ORA-00001: first"));
    const QString previous = Memo();
    host.exec("DROP TABLE orvex__mensagem_erro");
    // Translate is called directly and not through Raise, because the dispatch would catch the
    // error that this test wants to see leave it.
    try {
        F_Erro->Translate(nullptr, orvex::db::DatabaseError(QStringLiteral("ORA-00054: second")));
        ADD_FAILURE() << "the lookup's error must leave Translate";
    } catch (const orvex::db::DatabaseError& e) {
        // The missing SQLite table is reported in the host's ORA form, not in SQLite's own words.
        EXPECT_EQ(e.message(), "ORA-00942: table or view does not exist");
    }
    EXPECT_FALSE(F_Erro->isVisible());
    EXPECT_EQ(Memo(), previous);
    // The technical text is stored before the lookup, so it already belongs to the second error
    // while the message is still the first one's.
    EXPECT_EQ(F_Erro->MensagemTecnica(), "ORA-00054: second");
    EXPECT_EQ(host.openStatements(), 0);
}

TEST_F(ErroTest, AFailingLookupThroughTheDispatchShowsTheTechnicalTextOnceWithTheFailureNoted)
{
    // This second handler receives the original error and the failure met while handling it. It
    // shows the original text without any lookup, so the same failure cannot come back.
    Application().OnExceptionEventFailed = [](QObject*, const std::exception& e, const std::exception& f) {
        F_Erro->ShowUntranslated(e, f);
    };
    host.exec("DROP TABLE orvex__mensagem_erro");
    QString shown;
    ModalSteps steps({PressEnter(&shown)});
    Raise(QStringLiteral("ORA-03113: end-of-file on communication channel"));
    // Removed before the checks, because TearDown clears only OnException and the lambda uses
    // F_Erro.
    Application().OnExceptionEventFailed = nullptr;
    EXPECT_EQ(steps.answered, 1) << "no second attempt, no loop";
    EXPECT_TRUE(steps.unexpected.empty());
    EXPECT_EQ(shown, "ORA-03113: end-of-file on communication channel");
    // The failure is added after the original text under its own heading, so a copied report holds
    // both causes.
    EXPECT_EQ(F_Erro->MensagemTecnica(),
              "ORA-03113: end-of-file on communication channel\r\n\r\n"
              "****** Falha ao obter a mensagem ******\r\n"
              "ORA-00942: table or view does not exist");
}

// Pending postings that fail the checks of grava_inconsistencia.
void PendingPostings(const HostDatabase& host, int rows)
{
    // Every posting lacks its debit account. For i = 3 the row has date 2026-03-11, key 103, kind
    // NF and document DOC3; even numbers fall on 2026-03-10.
    std::string sql;
    for (int i = 1; i <= rows; ++i)
        sql += "INSERT INTO orvex_fis__contabilizacao_pendente (sequencial_lancamento, codigo_empresa, data, chave,"
               " especie, documento, conta_debito, conta_credito, valor) VALUES ("
            + std::to_string(i) + ", 1, '2026-03-1" + std::to_string(i % 2) + " 00:00:00', " + std::to_string(100 + i)
            + ", '" + (i % 3 == 0 ? "NF" : "DUP") + "', 'DOC" + std::to_string(i) + "', NULL, '1.1', 10);";
    host.exec(sql);
}

TEST_F(ErroTest, AccountingRoadListsTheInconsistenciesThenReleasesTheWindowAndClearsThem)
{
    // The credit account of the postings exists in the plan, which leaves the missing debit
    // account as their fault.
    host.exec("INSERT INTO orvex_fis__plano_contas (codigo_empresa, conta, descricao) VALUES (1, '1.1', 'Caixa')");
    PendingPostings(host, 3);
    int rows = -1;
    QString caption;
    QPointer<QWidget> listed;
    // The first step answers the ordinary error and the second the list. The list's values are
    // read inside the step because the window is gone by the time Raise returns.
    ModalSteps steps({PressEnter(), [&](QWidget* modal) {
                          listed = modal;
                          caption = modal->windowTitle();
                          ASSERT_EQ(modal, F_ProcessarContabilizacaoInconsistencia);
                          rows = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia.RecordCount();
                          // The rows must still be there while the list is showing; they are
                          // cleared only after it closes.
                          EXPECT_EQ(Inconsistencias(), 3);
                          F_ProcessarContabilizacaoInconsistencia->Close();
                      }});
    Raise(QStringLiteral("ORA-00001: antes"));
    const QString memo = Memo();
    Raise(QStringLiteral("ORA-20100: CTB_ONLINE - lançamentos inconsistentes"));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(caption, "Inconsistências Contábeis");
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(Inconsistencias(), 0);
    // Release is a deferred deletion, and with no event loop running here it has to be carried out
    // by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(listed.isNull()) << "released after it closed";
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    // The accounting road leaves the error window alone, so both its message and its technical
    // text are still those of the earlier error.
    EXPECT_EQ(Memo(), memo);
    EXPECT_EQ(F_Erro->MensagemTecnica(), "ORA-00001: antes");
    EXPECT_EQ(host.openStatements(), 0);
}

// A description longer than the grid's 250 characters, in words.
QString LongDescription()
{
    // Words are added until the joined text passes 300 characters. The numbers make each word
    // different, so a lost, repeated or swapped word shows up when the text is compared.
    QStringList words;
    for (int i = 1; words.join(QLatin1Char(' ')).size() <= 300; ++i)
        words << QStringLiteral("palavra%1").arg(i);
    return words.join(QLatin1Char(' '));
}

// Rows of the inconsistency table as the host's recording would leave them.
void Record(const HostDatabase& host, const QString& description)
{
    // The rows go in out of order, dated 11, 10 and 10 March, so that a list in the right order
    // proves the sorting. The description is put into the SQL between single quotes and must not
    // contain one.
    host.exec(("INSERT INTO orvex_fis__inconsistencia_contabilizacao"
               " (codigo_empresa, data, chave, especie, documento, descricao_erro) VALUES"
               " (1, '2026-03-11 00:00:00', 7, 'NF', 'NF 10', 'Conta débito não informada.'),"
               " (1, '2026-03-10 00:00:00', 9, 'NF', 'NF 9', '"
               + description
               + "'),"
                 " (2, '2026-03-10 00:00:00', 8, 'DUP', 'DUP 3', 'Conta crédito não informada.')")
                  .toStdString());
}

class InconsistenciaTest : public ErroTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the host functions are replaced. With grava doing
        // nothing, the list shows just the rows a test inserts, and the fixed clock makes the
        // dates in the header predictable.
        ErroTest::SetUp();
        clock.text = "2026-03-10 14:30:05";
        Replace(kSysdate, 0, clock);
        Replace(kGrava, 0, grava);
        Replace(kZera, 0, zera);
    }
    Spy clock, grava, zera;
};

TEST_F(InconsistenciaTest, GridShowsTheRowsInOrderWithTheCutDescriptionAndTheCountFooter)
{
    Record(host, LongDescription());
    auto* janela = Application().CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
    orvex::grid::TDBGrid& grid = *janela->cxGrid1;
    const QStringList titles{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
    const int widths[] = {76, 74, 69, 126, 146};
    ASSERT_EQ(grid.ColumnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(grid.Columns(c).Title(), titles[c]);
        EXPECT_EQ(grid.Columns(c).TitleAlignment(), Qt::AlignCenter);
        // The width of the last column, the description, is left out of the check.
        if (c < 5) {
            EXPECT_EQ(grid.Columns(c).Width(), widths[c]) << c;
        }
    }
    ASSERT_EQ(grid.RowCount(), 3);
    // By date, then kind.
    EXPECT_EQ(grid.CellText(0, 3), "DUP");
    EXPECT_EQ(grid.CellText(1, 3), "NF");
    // The grid cuts the description to 250 characters; the report test below expects the whole
    // text.
    EXPECT_EQ(grid.CellText(1, 5), LongDescription().left(250));
    EXPECT_EQ(grid.CellText(2, 4), "NF 10");
    EXPECT_EQ(grid.FooterText(0), "Total:3");
    EXPECT_EQ(janela->Caption(), "Inconsistências Contábeis");
    EXPECT_EQ(janela->B_Imprime->Caption(), "&Imprime");
    EXPECT_EQ(janela->B_Imprime->Hint(), "Imprimir o relatório");
    EXPECT_EQ(janela->B_Sair->Caption(), "&Sair");
    QLayout* toolbar = janela->ToolBar1->layout();
    // Places are compared by index in the layout: exit button first, then the separator, then the
    // print button directly after it.
    EXPECT_LT(toolbar->indexOf(janela->B_Sair), toolbar->indexOf(janela->ToolButton1));
    EXPECT_EQ(toolbar->indexOf(janela->ToolButton1) + 1, toolbar->indexOf(janela->B_Imprime));
    EXPECT_EQ(janela->ToolButton1->width(), 8);
    janela->Free();
}

TEST_F(InconsistenciaTest, FooterCountCarriesTheThousandsSeparator)
{
    // The recursive query makes the numbers 1 to 1234, enough for the count to need a separator,
    // which is a dot here.
    std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234)"
                      " INSERT INTO orvex_fis__inconsistencia_contabilizacao"
                      " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
                      " SELECT 1, '2026-03-10 00:00:00', i, 'NF', 'NF ' || i, 'x' FROM n";
    host.exec(sql);
    auto* janela = Application().CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
    EXPECT_EQ(janela->cxGrid1->FooterText(0), "Total:1.234");
    janela->Free();
}

TEST_F(InconsistenciaTest, HeaderHoldsTheCompanyAndTheServersDateTwice)
{
    host.exec("INSERT INTO orvex_fis__empresa (codigo_empresa, razao_social, uf, cidade) VALUES (5, 'Frigorífico "
              "Oeste', 'SC', 'Chapecó')");
    struct Case {
        const char* company; // get_empresa's result; empty: none set
        const char* header;
    };
    // An empty company makes the spy return null, which the header shows as "<Todas>".
    // Upper-casing changes only the ASCII letters, so the accented letter in "FRIGORíFICO" stays
    // small.
    for (const Case& c : {Case{"", "<Todas>"}, Case{"5", "FRIGORíFICO OESTE"}}) {
        SCOPED_TRACE(c.company);
        Spy empresa;
        empresa.text = c.company;
        Replace(kEmpresa, 0, empresa);
        // The clock spy is shared by both cases, so the calls are counted from here; the start and
        // the end of the period each take one.
        const int before = clock.calls;
        auto* janela = Application().CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
        EXPECT_EQ(janela->EmpresaContabil(), QString::fromUtf8(c.header));
        EXPECT_EQ(janela->PeriodoContabil(), "10/03/2026 a 10/03/2026");
        EXPECT_EQ(clock.calls - before, 2) << "the server's date is read twice";
        janela->Free();
    }
    EXPECT_EQ(host.openStatements(), 0);
}

// The texts of a generated page as printed lines: texts whose tops agree,
// left to right, joined by " | ".
QStringList Lines(const orvex::report::Document& doc, int page)
{
    // Tops are rounded to hundredths for the key, so 6.3501 and 6.3499 both become 635 and fall on
    // one line. The map keeps the lines in order from top to bottom.
    std::map<long, std::vector<orvex::report::TextRun>> byTop;
    for (orvex::report::TextRun& t : doc.texts(page))
        byTop[std::lround(t.Top * 100)].push_back(std::move(t));
    QStringList out;
    for (auto& [top, runs] : byTop) {
        // The sort is stable, so texts with the same left edge stay in the order in which the page
        // gave them.
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.Left < b.Left; });
        QStringList parts;
        for (const auto& r : runs)
            parts << r.Text;
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

TEST_F(InconsistenciaTest, ReportPrintsTheWholeDescriptionWrappedAtWordsWithHeaderAndFooter)
{
    const QString description = LongDescription();
    Record(host, description);
    auto* janela = Application().CreateForm<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
    // A fixed print time makes the date in the page footer predictable.
    janela->Relatorio->PrintDateTime = QDateTime(QDate(2026, 3, 12), QTime(9, 0));
    const auto doc = janela->Relatorio->generate();
    ASSERT_EQ(doc->pageCount(), 1);
    EXPECT_NEAR(doc->PageWidth, 210.079, 0.001);
    EXPECT_NEAR(doc->PageHeight, 296.863, 0.001);
    EXPECT_FALSE(doc->Landscape);

    // The description's memo: every line within its column, words whole,
    // together the whole text.
    QStringList memo;
    for (const auto& t : doc->texts(0)) {
        // Picks the texts at the description column's left edge, 6.35 + 107.95 = 114.3, that begin
        // with a numbered word. A word broken across lines would leave a piece that is not picked
        // up, and the joined text would fall short.
        if (std::abs(t.Left - (6.35 + 107.95)) < 0.01 && t.Text.startsWith(QLatin1String("palavra"))) {
            memo << t.Text;
            EXPECT_LE(t.Width, 85.461 + 0.001);
        }
    }
    EXPECT_GT(memo.size(), 3);
    // Joining with single spaces gives back the original only if every break fell on a space and
    // nothing was cut at 250 characters.
    EXPECT_EQ(memo.join(QLatin1Char(' ')), description);

    const QStringList lines = Lines(*doc, 0);
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "Relação Inconsistências Contabilização");
    EXPECT_EQ(lines[1], "Empresa: | <Todas>");
    EXPECT_EQ(lines[2], "Período: | 10/03/2026 a 10/03/2026");
    EXPECT_EQ(lines[3], "Empresa | Data | Chave | Espécie | Documento | Descrição");
    // The report follows the grid's order: by date, then by kind, so DUP comes before NF on 10
    // March.
    EXPECT_EQ(lines[4], "2 | 10/03/2026 | 8 | DUP | DUP 3 | Conta crédito não informada.");
    EXPECT_EQ(lines[5], "1 | 10/03/2026 | 9 | NF | NF 9 | " + memo[0]);
    // The next row starts below the whole description.
    const int next =
        int(lines.indexOf(QStringLiteral("1 | 11/03/2026 | 7 | NF | NF 10 | Conta débito não informada.")));
    ASSERT_GT(next, 5);
    // The first description line shares its printed line with the rest of the row, at index 5. A
    // description of seven lines fills 5 to 11, which puts the next row at 12.
    EXPECT_EQ(next, 5 + int(memo.size()));
    EXPECT_EQ(lines.last(), "Orvex - Sistemas Corporativos - RB | Emissão: | 12/03/2026 | Pag.: | 1");
    janela->Free();
}

TEST_F(InconsistenciaTest, AnEmptyListShowsNothingButIsStillCleared)
{
    // No steps are given, so a window for the empty list would be closed and reported as
    // unexpected.
    ModalSteps steps({});
    Raise(QStringLiteral("ORA-20100: CTB_ONLINE"));
    EXPECT_TRUE(steps.unexpected.empty());
    EXPECT_EQ(grava.calls, 1);
    // The clean-up runs even though there was nothing to list.
    EXPECT_EQ(zera.calls, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(host.openStatements(), 0);
}

TEST_F(InconsistenciaTest, RecordingFailsTheErrorLeavesAtOnceWithoutWindowOrCleanUp)
{
    grava.error = "ORA-06550: PLS-00201: identifier 'PKG_INCONSISTENCIA_CONTABIL' must be declared";
    // The marker is also found in a plain std::runtime_error, but what leaves Translate is the
    // DatabaseError of the recording, not the original error.
    EXPECT_THROW(F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE")), orvex::db::DatabaseError);
    // The clean-up belongs to the part after a successful recording, so it is not reached.
    EXPECT_EQ(zera.calls, 0);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(host.openStatements(), 0);
}

TEST_F(InconsistenciaTest, AListThatCannotBeOpenedLeavesNoWindowButTheTableIsCleared)
{
    // The table without the description: the window's query cannot open.
    host.exec("DROP TABLE temp.orvex_fis__inconsistencia_contabilizacao;"
              "CREATE TEMP TABLE orvex_fis__inconsistencia_contabilizacao (codigo_empresa INTEGER, data DATE)");
    // The grava spy adds nothing, so this is the one row that the clean-up has to remove.
    host.exec("INSERT INTO orvex_fis__inconsistencia_contabilizacao VALUES (1, '2026-03-10')");
    ModalSteps steps({});
    EXPECT_THROW(F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE")), orvex::db::DatabaseError);
    EXPECT_TRUE(steps.unexpected.empty());
    // The clean-up runs although opening the list raised, and the error still leaves Translate
    // afterwards.
    EXPECT_EQ(zera.calls, 1);
    // The zera spy deletes nothing, so an empty table means that the rows are also removed by
    // something other than that function.
    EXPECT_EQ(Inconsistencias(), 0);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(host.openStatements(), 0);
}

TEST_F(InconsistenciaTest, ACreateHandlerErrorIsShownAndTheListingGoesOn)
{
    Record(host, QStringLiteral("Conta sintética."));
    Spy empresa;
    // Reading the company fails while the window is being created, before the list is shown. That
    // is why the error window takes the first step and the list the second.
    empresa.error = "ORA-04068: existing state of packages has been discarded";
    Replace(kEmpresa, 0, empresa);
    // The header starts with a text of its own, so an empty result proves that the second step
    // really read it.
    QString shown, header = QStringLiteral("not read");
    int rows = -1;
    ModalSteps steps({PressEnter(&shown), [&](QWidget*) {
                          // Both strings are expected empty: the company failed, and the period
                          // was not yet computed when it did.
                          header = F_ProcessarContabilizacaoInconsistencia->EmpresaContabil()
                              + F_ProcessarContabilizacaoInconsistencia->PeriodoContabil();
                          rows = F_ProcessarContabilizacaoInconsistencia->cxGrid1->RowCount();
                          // Esc closes it (the template's "&Sair").
                          QTest::keyClick(F_ProcessarContabilizacaoInconsistencia->cxGrid1, Qt::Key_Escape);
                      }});
    Raise(QStringLiteral("ORA-20100: CTB_ONLINE"));
    EXPECT_EQ(steps.answered, 2);
    EXPECT_TRUE(steps.unexpected.empty());
    EXPECT_EQ(shown,
              "Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte.");
    EXPECT_EQ(F_Erro->MensagemTecnica(), "ORA-04068: existing state of packages has been discarded");
    EXPECT_EQ(header, "") << "the strings not computed when the error struck stay empty";
    // The failed handler costs only the header; the rows are loaded all the same.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(Inconsistencias(), 0);
    EXPECT_EQ(zera.calls, 1);
}

TEST_F(InconsistenciaTest, AFailingCleanUpLeavesTranslateAfterTheWindowIsReleased)
{
    Record(host, QStringLiteral("x"));
    // The failure strikes after the user has closed the list, unlike a failed recording, which
    // stops before any window is made.
    zera.error = "ORA-03113: end-of-file on communication channel";
    QPointer<QWidget> listed;
    ModalSteps steps({[&](QWidget* modal) {
        listed = modal;
        F_ProcessarContabilizacaoInconsistencia->Close();
    }});
    EXPECT_THROW(F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE")), orvex::db::DatabaseError);
    EXPECT_EQ(steps.answered, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Release does not depend on the clean-up succeeding, so the window must be gone although
    // Translate raised.
    EXPECT_TRUE(listed.isNull());
    EXPECT_EQ(host.openStatements(), 0);
}

TEST_F(InconsistenciaTest, APrintErrorOfTheWindowReachesTheErrorWindowThroughTheDispatch)
{
    // The test needs the error for a missing printer; on a machine that has one, the click would
    // send a real page.
    if (orvex::report::PrinterDevice::available())
        GTEST_SKIP() << "a printer is installed: this run would print";
    Record(host, QStringLiteral("x"));
    QString shown;
    // The click does not return until the error window it causes is closed, so the second step
    // runs while the first is still waiting inside it.
    ModalSteps steps({[](QWidget*) {
                          // A click on "&Imprime", as the user makes it; the
                          // error window comes up over the list.
                          QTest::mouseClick(F_ProcessarContabilizacaoInconsistencia->B_Imprime, Qt::LeftButton);
                          // Close follows at once, because the hidden error window has cleared
                          // m_last and the next poll would count the list as a new showing without
                          // a step.
                          F_ProcessarContabilizacaoInconsistencia->Close();
                      },
                      PressEnter(&shown)});
    Raise(QStringLiteral("ORA-20100: CTB_ONLINE"));
    EXPECT_EQ(steps.answered, 2);
    // The cause is the message; the technical text keeps it too.
    EXPECT_EQ(shown, "Nenhuma impressora está instalada. Instale uma impressora para imprimir o relatório.");
    EXPECT_EQ(F_Erro->MensagemTecnica(),
              "Nenhuma impressora está instalada. Instale uma impressora para imprimir o relatório.");
    // A failed print does not change how the list ends: the rows are cleared once it closes.
    EXPECT_EQ(Inconsistencias(), 0);
}

} // namespace
