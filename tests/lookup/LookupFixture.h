#pragma once
// The lookup dialogs' tests: a small customer table on the alias
// "Data_Base", the four library-wide dialogs, and helpers to act inside a
// dialog's modal loop with keys and clicks.

#include "lookup/DialogosPesquisa.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Form.h"
#include "platform/grid/DBGrid.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lookup_test {

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        conn->executeScript(QStringLiteral(
            "create table cliente (codigo number, nome varchar2(60), cidade varchar2(40), ativo number)"));
        const char* rows[] = {
            "1, 'Açougue Ávila', 'Porto Alegre', 1",  "2, 'Carnes do Sul', 'Pelotas', 1",
            "3, 'Frigorífico D''Oeste', 'Canoas', 0", "4, 'Mercado Central', null, 1",
            "5, 'Casa de Carnes', 'Porto Alegre', 0", "6, null, 'Pelotas', 1",
        };
        for (const char* r : rows)
            conn->execute(QStringLiteral("insert into cliente values (%1)").arg(QString::fromUtf8(r)));
        database = std::make_unique<orvex::db::Database>(QStringLiteral("Data_Base"));
        database->SetHandle(conn.get());
        auto& app = orvex::forms::Application();
        app.OnException = [this](QObject*, const std::exception& e) { errors.emplace_back(e.what()); };
        CriarDialogosPesquisa(&app);
    }
    void TearDown() override
    {
        LiberarDialogosPesquisa();
        orvex::forms::Application().OnException = nullptr;
        database.reset();
        conn.reset();
    }

    std::unique_ptr<orvex::db::Connection> conn;
    std::unique_ptr<orvex::db::Database> database;
    std::vector<std::string> errors;
};

// Runs steps once form's modal loop runs and the form is active; the
// steps must end the dialog (a dialog left open fails the test and is
// cancelled).
inline void WhenShown(orvex::forms::TForm* form, std::function<void()> steps)
{
    QTimer::singleShot(0, form, [form, steps] {
        if (!form->Modal() || !QTest::qWaitForWindowActive(form)) {
            ADD_FAILURE() << "the dialog is not shown modally";
            form->SetModalResult(orvex::forms::mrCancel);
            return;
        }
        // The offscreen platform keeps a window that was hidden and shown
        // again as its focus window without telling the widgets: make it
        // the active window as a window manager would.
        if (QApplication::activeWindow() != form)
            QApplication::setActiveWindow(form);
        steps();
        if (form->Modal() && form->ModalResult() == orvex::forms::mrNone) {
            ADD_FAILURE() << "the steps left the dialog open";
            form->SetModalResult(orvex::forms::mrCancel);
        }
    });
}

// Types text into the focused control, with real key events (accented
// letters included).
inline void Type(const QString& text)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

inline void ClickTitle(orvex::grid::TDBGrid* grid, int column)
{
    QHeaderView* h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
}

// The shown texts of a grid column, row by row.
inline QStringList Column(orvex::grid::TDBGrid* grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r)
        out << grid->CellText(r, column);
    return out;
}

inline void Key(int key)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(key));
}

} // namespace lookup_test
