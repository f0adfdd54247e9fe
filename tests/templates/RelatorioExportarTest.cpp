// The export dialog driven offscreen with real keys and clicks, opened by
// exportar_relatorio as a report window would open it.

#include "templates/ExportFixture.h"

#include "platform/forms/Application.h"
#include "templates/C_Print_Form5.h"
#include "templates/U_RelatorioExportar.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

using namespace orvex::forms;
using orvex::forms::test::ShowActive;
using orvex::templates::test::Concluida;
using orvex::templates::test::ExportFixture;
using orvex::templates::test::Sucesso;
using orvex::test::ReadXlsx;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const QString SemCaminho = QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");

// Each test gets a fresh report window in owner, and withDialog has that window open the export
// dialog. The static helpers act on the dialog through its own widgets, so a test reads as a
// user's steps.
class RelatorioExportarTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        owner = Application().CreateForm<TF_Print_Form5>(nullptr);
    }
    void TearDown() override
    {
        // The window was created without an owner, so nothing else is relied on to release it. It
        // goes before the base class tears down, the reverse of SetUp.
        owner->Free();
        ExportFixture::TearDown();
    }

    // Opens the dialog on the fixture's query and report, runs act while it
    // shows, then closes it with Esc.
    void withDialog(const std::function<void(TF_RelatorioExportar&)>& act)
    {
        orvex::report::Report& r = report(); // on a query of its own, which the Excel export takes too
        orvex::db::Query& q = *m_query;
        // Set once act has started. It keeps a later tick from starting act again and lets the
        // check after the call notice a dialog that never appeared.
        bool ran = false;
        // Once the dialog shows modally (creating it runs pending events).
        QTimer poll;
        // exportar_relatorio returns only after the dialog has closed, so act has to run from a
        // timer inside the modal loop. The timer repeats because an early tick may find no dialog
        // yet, or one that is not modal yet.
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TF_RelatorioExportar* d = F_RelatorioExportar;
            if (!d || !d->Modal() || ran)
                return;
            // Marked and stopped before anything else, because act's keys and clicks can run
            // events and a further tick would then enter act a second time.
            ran = true;
            poll.stop();
            ShowActive(d);
            act(*d);
            // Esc in the path field closes the dialog (its "&Sair").
            QTest::keyClick(d->caminho, Qt::Key_Escape);
            // A dialog still open here would keep exportar_relatorio from returning and hang the
            // run. The failure is therefore recorded without leaving the lambda, as FAIL() would,
            // and the dialog is closed by hand.
            if (d->ModalResult() == mrNone) {
                ADD_FAILURE() << "Esc left the dialog open";
                d->Close();
            }
        });
        poll.start();
        owner->exportar_relatorio(&q, &r, 3);
        // Without this check a dialog that never showed modally would skip every expectation in
        // act and the test would still pass.
        EXPECT_TRUE(ran);
        // The next withDialog call depends on this too: its timer takes a non-null pointer for the
        // new dialog.
        EXPECT_EQ(F_RelatorioExportar, nullptr);
        EXPECT_EQ(F_Print_Form5, nullptr); // the hidden template went with it
    }

    // Replaces the whole text of the combo's edit, so the text need not be one of the list's
    // items. A failed ASSERT leaves only this helper; the calling test goes on.
    static void typeFormat(TF_RelatorioExportar& d, const QString& text)
    {
        QLineEdit* edit = d.cxComboFormaExportar->lineEdit();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void typePath(TF_RelatorioExportar& d, const QString& text)
    {
        d.caminho->setFocus();
        d.caminho->selectAll();
        // keyClicks with an empty string sends no key and would leave the old path selected but in
        // place, so Delete clears it.
        if (text.isEmpty())
            QTest::keyClick(d.caminho, Qt::Key_Delete);
        else
            QTest::keyClicks(d.caminho, text);
    }
    static void save(TF_RelatorioExportar& d) { QTest::mouseClick(d.B_Localiza, Qt::LeftButton); }

    TF_Print_Form5* owner = nullptr;
};

TEST_F(RelatorioExportarTest, TheDialogAsItOpens)
{
    withDialog([&](TF_RelatorioExportar& d) {
        EXPECT_EQ(d.Caption(), QStringLiteral("Exportar"));
        EXPECT_EQ(d.Q_Registro, m_query.get());
        EXPECT_EQ(d.ppRelatorio, m_report.get());
        // The 3 is the column count withDialog passes to exportar_relatorio.
        EXPECT_EQ(d.NumeroTotalColunas, 3);
        EXPECT_EQ(d.cxComboFormaExportar->ItemIndex(), 0);
        EXPECT_EQ(d.cxComboFormaExportar->Text(), QStringLiteral("Excel"));
        EXPECT_EQ(d.B_Localiza->text(), QStringLiteral("&Salvar"));
        EXPECT_TRUE(d.B_Localiza->isVisible());
        EXPECT_FALSE(d.b_detalhe->isVisible());
        EXPECT_FALSE(d.b_imprime->isVisible());
        EXPECT_FALSE(d.b_grafico->isVisible());
        EXPECT_TRUE(d.caminho->text().isEmpty());
        // This is not owner, which is still alive when withDialog later finds F_Print_Form5 null.
        ASSERT_NE(F_Print_Form5, nullptr);
        EXPECT_FALSE(F_Print_Form5->isVisible());
        // Tab order: the format, then the path.
        d.cxComboFormaExportar->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.caminho);
    });
}

TEST_F(RelatorioExportarTest, EachFormatWritesWhereThePathSays)
{
    // The five written names all differ, so no case meets a file of an earlier one and the
    // overwrite question never comes up.
    const struct {
        const char* format; // typed into the list; empty keeps "Excel"
        const char* path;
        const char* written;
        QString message;
    } cases[] = {
        {"", "itens", "itens", Concluida}, // as typed, no extension added
        {"PDF", "itens", "itens.pdf", Sucesso}, // ".pdf" appended
        {"PDF", "duas.pdf", "duas.pdf.pdf", Sucesso}, // ... also after ".pdf"
        {"Planilha", "outro", "outro.pdf", Sucesso}, // no item: PDF
        {"", "   ", "   ", Concluida}, // blanks are a path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The box log grows over the whole test. Remembering its size lets mid(before) return this
        // case's boxes alone: in the third case before is 2, and the list from index 2 must hold
        // one message.
        const qsizetype before = m_boxes.Texts().size();
        withDialog([&](TF_RelatorioExportar& d) {
            if (*c.format)
                typeFormat(d, QString::fromLatin1(c.format));
            typePath(d, QString::fromLatin1(c.path));
            save(d);
            // Still open, format and path unchanged.
            EXPECT_TRUE(d.isVisible());
            // The added extension goes to the file name alone; the field keeps "itens" even though
            // "itens.pdf" was written.
            EXPECT_EQ(d.caminho->text(), QString::fromLatin1(c.path));
            EXPECT_EQ(d.cxComboFormaExportar->Text(),
                      *c.format ? QString::fromLatin1(c.format) : QStringLiteral("Excel"));
        });
        EXPECT_EQ(m_boxes.Texts().mid(before), QStringList{c.message});
        EXPECT_TRUE(QFileInfo::exists(path(QString::fromLatin1(c.written)))) << files().join(u',').toStdString();
    }
    // The file has no extension, yet its content must read as a workbook whose first sheet bears
    // this name.
    EXPECT_EQ(ReadXlsx(path(QStringLiteral("itens")))[0].Name, QStringLiteral("Relatório"));
    EXPECT_THAT(pdfText(path(QStringLiteral("outro.pdf"))).toStdString(), HasSubstr("Açougue São João"));
    // One file for each case and nothing besides, such as an extra "itens.xlsx".
    EXPECT_EQ(files().size(), 5);
}

TEST_F(RelatorioExportarTest, AnEmptyPathIsRefusedAndADeclinedOverwriteWritesNothing)
{
    // Typing "velho" with the PDF format becomes "velho.pdf", so the clash shows only if the
    // existence check looks at the name with its extension.
    QFile old(path(QStringLiteral("velho.pdf")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("antigo");
    old.close();
    withDialog([&](TF_RelatorioExportar& d) {
        typePath(d, QString());
        save(d);
        // Comparing the whole list also proves that the refusal is the single box shown, with no
        // success message after it.
        EXPECT_EQ(m_boxes.Texts(), QStringList{SemCaminho});
        EXPECT_EQ(QApplication::focusWidget(), d.caminho);

        typeFormat(d, QStringLiteral("PDF"));
        typePath(d, QStringLiteral("velho"));
        save(d); // "already exists": answered No
        // One refusal plus one question; a third box would mean that the export went on after the
        // No.
        EXPECT_EQ(m_boxes.Texts().size(), 2);
        EXPECT_THAT(m_boxes.Texts().back().toStdString(), HasSubstr("já existe"));
    });
    EXPECT_THAT(files(), ElementsAre(QStringLiteral("velho.pdf")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("antigo"));
}

TEST_F(RelatorioExportarTest, ThePickerOffersANameForTheFormat)
{
    withDialog([&](TF_RelatorioExportar& d) {
        QStringList offered;
        QString answer;
        // Stands in for the system's file dialog. Each call notes the extension the dialog would
        // add and returns the current answer, which is captured by reference so that the test can
        // change it between clicks.
        d.SaveDialog1->Exec = [&](const TSaveDialog& dialog) {
            offered << dialog.DefaultExt;
            return answer;
        };
        answer = path(QStringLiteral("planilha"));
        QTest::mouseClick(d.b_arquivo, Qt::LeftButton);
        EXPECT_EQ(d.caminho->text(), path(QStringLiteral("planilha.xlsx")));

        typeFormat(d, QStringLiteral("PDF"));
        // The picked name comes back with ".pdf" and loses it in the field; kept there, it would
        // be saved as "relatorio.pdf.pdf".
        answer = path(QStringLiteral("relatorio.pdf"));
        QTest::mouseClick(d.b_arquivo, Qt::LeftButton);
        EXPECT_EQ(d.caminho->text(), path(QStringLiteral("relatorio"))); // the export adds ".pdf"

        answer.clear(); // cancelled
        QTest::mouseClick(d.b_arquivo, Qt::LeftButton);
        EXPECT_EQ(d.caminho->text(), path(QStringLiteral("relatorio")));
        // One entry for each click, the cancelled one included: "xlsx" for Excel, then an empty
        // extension twice for PDF.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("xlsx"), QString(), QString()}));
    });
}

} // namespace
