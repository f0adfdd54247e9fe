/*
 * Checks the message boxes, the wait cursor and the clipboard text functions. Boxes are tested in
 * two ways: through a log that supplies prepared answers, and as real modal boxes driven by
 * simulated keys and clicks. A real box blocks its caller, so its answer has to be queued before
 * the call that opens it. The language texts and the override cursor are shared by the whole
 * application, so those tests also check or restore what they leave behind.
 */
#include "FormsTestSupport.h"

#include "platform/forms/Clipboard.h"
#include "platform/forms/Cursor.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace orvex::forms;
using orvex::forms::test::ExceptionLog;

namespace {

TEST(MessageBoxes, KindsCaptionsAndAnswersAsShown)
{
    TMessageBoxLog boxes;
    // One answer is queued for two questions. The three OK-only boxes in between do not use it up,
    // so the first AskYesNo gets mrYes and the second finds nothing left.
    boxes.Answer(mrYes);
    ShowInformation("Informe a data inicial!");
    ShowWarning("Data/hora do servidor é muito diferente do computador local.");
    ShowWarning("Não foi possível iniciar o Microsoft Excel", ".:: Advertência ::.");
    const bool first = AskYesNo("Deseja visualizar a planilha?", ".:: Processo Concluído ::.");
    const bool second = AskYesNo("Deseja sobrescrever o arquivo existente?", {}, TMsgDlgType::Warning);

    EXPECT_TRUE(first);
    EXPECT_FALSE(second); // no answer left: No
    const auto& shown = boxes.Shown();
    // Has to be an ASSERT: the loop below indexes expected by shown.size(), and a sixth box would
    // read past its five entries.
    ASSERT_EQ(shown.size(), 5u);
    struct Expected {
        TMsgDlgType type;
        const char* caption;
        TMsgDlgButtons buttons;
    } expected[] = {{TMsgDlgType::Information, "Information", TMsgDlgButtons::Ok},
                    {TMsgDlgType::Warning, "Warning", TMsgDlgButtons::Ok},
                    {TMsgDlgType::Warning, ".:: Advertência ::.", TMsgDlgButtons::Ok},
                    {TMsgDlgType::Confirmation, ".:: Processo Concluído ::.", TMsgDlgButtons::YesNo},
                    {TMsgDlgType::Warning, "Warning", TMsgDlgButtons::YesNo}};
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].Type, expected[i].type);
        EXPECT_EQ(shown[i].Caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(shown[i].Buttons, expected[i].buttons);
    }
    EXPECT_EQ(boxes.Texts()[1], QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}

// Answers the real modal box that appears next with answer(box).
void AnswerNextBox(std::function<void(QMessageBox*)> answer)
{
    // A zero timer fires only when an event loop runs, which here is the loop of the modal box
    // itself. The answer is captured by value because this function has returned by then.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !QTest::qWaitForWindowActive(box)) {
            ADD_FAILURE() << "no message box";
            // A box that never became active is still dismissed; otherwise the blocked call under
            // test would not return.
            if (box)
                box->reject();
            return;
        }
        answer(box);
    });
}

QStringList ButtonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    return texts;
}

TEST(MessageBoxes, RealBoxShowsTheTextsAndTakesTheKeys)
{
    QString caption, text;
    QStringList buttons;
    // Capturing the locals by reference works because AskYesNo blocks in this same scope until the
    // box has been answered.
    AnswerNextBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        buttons = ButtonTexts(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(AskYesNo("Deseja visualizar a planilha?", ".:: Processo Concluído ::."));
    EXPECT_EQ(caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(text, QStringLiteral("Deseja visualizar a planilha?"));
    EXPECT_EQ(buttons, (QStringList{"&Yes", "&No"}));

    // Escape has to count as No, while Return above took Yes as the default button.
    AnswerNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(AskYesNo("Sobrescrever?"));

    AnswerNextBox([&](QMessageBox* box) {
        buttons = ButtonTexts(box);
        caption = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MessageDlg("Relatório exportado com sucesso", TMsgDlgType::Information, TMsgDlgButtons::Ok), mrOk);
    EXPECT_EQ(buttons, QStringList{"OK"});
    EXPECT_EQ(caption, "Information");
}

TEST(MessageBoxes, TextsFollowTheLanguageTable)
{
    // Keeps a copy of the shared table, which is written back once the box has closed, so that
    // later tests see the usual texts.
    const TMessageDlgTexts saved = MessageDlgTexts();
    MessageDlgTexts().Warning = QStringLiteral("Advertencia");
    MessageDlgTexts().Yes = QStringLiteral("&Sí");
    QStringList buttons;
    QString caption;
    AnswerNextBox([&](QMessageBox* box) {
        buttons = ButtonTexts(box);
        caption = box->windowTitle();
        box->buttons().last()->click(); // No
    });
    // With an empty caption the title comes from the table entry of the box type, hence the
    // changed Warning text.
    EXPECT_FALSE(AskYesNo("¿Sobrescribir?", {}, TMsgDlgType::Warning));
    MessageDlgTexts() = saved;
    EXPECT_EQ(caption, QStringLiteral("Advertencia"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Sí"), "&No"}));
}

TEST(WaitCursor, RestoredOnEveryPath)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ExceptionLog log;
    // Dispatch catches what the handler throws and reports it to the log, so the test goes on
    // after the throw and can look at the cursor.
    Dispatch(nullptr, [] {
        TWaitCursor outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Cursors nest: leaving this block uncovers the outer wait cursor instead of clearing
            // both.
            TWaitCursor inner(Qt::BusyCursor);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Leaves while outer is still alive, so only its destructor, run by stack unwinding, can
        // take the cursor away.
        throw std::runtime_error("ORA-01722: invalid number");
    });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST(Clipboard, PlainTextRoundTrip)
{
    // The CRLF pairs, including the trailing ones, have to come back unchanged.
    const QString text = QStringLiteral("****** Mensagem Exibida ******\r\nCódigo inválido\r\n\r\n");
    SetClipboardText(text);
    EXPECT_EQ(ClipboardText(), text);
    SetClipboardText(QString());
    EXPECT_TRUE(ClipboardText().isEmpty());
}

} // namespace
