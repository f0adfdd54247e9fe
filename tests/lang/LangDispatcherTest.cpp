/*
 * Checks that windows take their texts from one shared language dispatcher and stay correct
 * through changes of language and lifetime. A small form registers captions, a hint and a callback
 * with its own component, giving the texts in the order Portuguese, Spanish, English. The tests
 * create this form through Application, switch the language on the dispatcher or the component,
 * and read the texts back from the controls. Component and dispatcher refer to each other, so the
 * tests also cover attaching late and destroying either side first.
 */
#include "platform/lang/LangDispatcher.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "support/QtPrinters.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

using namespace orvex::lang;
using orvex::forms::Application;
using orvex::forms::TForm;
using orvex::forms::TSpeedButton;

namespace {

// A report window with its translation component, as a template lays it out.
class ReportForm : public TForm {
public:
    ReportForm(QObject* owner, TLangDispatcher* dispatcher)
        : TForm(owner)
        , lang(dispatcher)
    {
        // The design texts equal the Portuguese entries registered below. They are registered
        // again as the first text so that a switch back from Spanish or English can restore them.
        SetCaption("Relatorio");
        view = new TSpeedButton("&Visualiza", this);
        exitButton = new TSpeedButton("&Sair", this);
        exportButton = new TSpeedButton("E&xportar", this); // no entry: never translated
        lang.AddCaption(this, {"Relatorio", "Reporte", "Report"});
        lang.AddCaption(view, {"&Visualiza", "&Ver", "&View"});
        lang.AddHint(view, {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"});
        lang.AddCaption(exitButton, {"&Sair", "&Salir", "E&xit"});
        // This text belongs to no control, so a callback receives it. The lambda captures this,
        // which holds because the component is a member of the same form.
        lang.Add([this](const QString& text) { warningCaption = text; }, {"Warning", "Advertencia", "Warning"});
    }
    TLangComponent lang;
    TSpeedButton* view;
    TSpeedButton* exitButton;
    TSpeedButton* exportButton;
    QString warningCaption;
};

struct Expected {
    int language;
    const char* caption;
    const char* view;
    const char* hint;
    const char* exit;
    const char* warning;
};

TEST(LangDispatcher, RegisteredWindowsFollowTheActiveLanguage)
{
    TLangDispatcher dispatcher;
    EXPECT_EQ(dispatcher.ActiveLanguage(), Portuguese);
    auto* form = Application().CreateForm<ReportForm>(nullptr, &dispatcher);
    auto* second = Application().CreateForm<ReportForm>(nullptr, &dispatcher);

    // Portuguese comes last although it is the starting language: the first two rows move both
    // windows away from it, so the third proves a real switch back and not just untouched design
    // texts.
    const Expected table[] = {
        {Spanish, "Reporte", "&Ver", "Vea el informe en video", "&Salir", "Advertencia"},
        {English, "Report", "&View", "View the report on video", "E&xit", "Warning"},
        {Portuguese, "Relatorio", "&Visualiza", "Exibir o relatório em vídeo", "&Sair", "Warning"},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.language);
        dispatcher.SetActiveLanguage(e.language);
        for (ReportForm* f : {form, second}) {
            EXPECT_EQ(f->Caption(), QString::fromUtf8(e.caption));
            EXPECT_EQ(f->view->Caption(), QString::fromUtf8(e.view));
            EXPECT_EQ(f->view->Hint(), QString::fromUtf8(e.hint));
            EXPECT_EQ(f->exitButton->Caption(), QString::fromUtf8(e.exit));
            EXPECT_EQ(f->exportButton->Caption(), "E&xportar");
            EXPECT_EQ(f->warningCaption, QString::fromUtf8(e.warning));
            EXPECT_EQ(f->lang.Language(), e.language);
        }
    }
    form->Free();
    second->Free();
    // Freeing a form has to take its component off the dispatcher's list, or the next switch would
    // reach a destroyed window.
    EXPECT_TRUE(dispatcher.Components().empty());
}

TEST(LangDispatcher, WindowCreatedLaterStartsInTheActiveLanguage)
{
    TLangDispatcher dispatcher;
    dispatcher.SetActiveLanguage(Spanish);
    EXPECT_EQ(dispatcher.Language(), "Spanish");
    auto* form = Application().CreateForm<ReportForm>(nullptr, &dispatcher);
    EXPECT_EQ(form->Caption(), "Reporte");
    EXPECT_EQ(form->view->Caption(), "&Ver");
    form->Free();

    // Without a dispatcher a window keeps its design texts until it gets one.
    auto* loose = Application().CreateForm<ReportForm>(nullptr, nullptr);
    EXPECT_EQ(loose->Caption(), "Relatorio");
    // Attaching applies the active language at once: the dispatcher is still on Spanish from the
    // start of the test, and no further SetActiveLanguage follows.
    loose->lang.SetDispatcher(&dispatcher);
    EXPECT_EQ(loose->Caption(), "Reporte");
    loose->Free();
}

TEST(LangDispatcher, RefusesLanguagesOutsideTheList)
{
    TLangDispatcher dispatcher;
    auto* form = Application().CreateForm<ReportForm>(nullptr, &dispatcher);
    dispatcher.SetActiveLanguage(English);
    for (int bad : {0, 4, -1}) {
        EXPECT_THROW(dispatcher.SetActiveLanguage(bad), std::out_of_range) << bad;
        EXPECT_THROW(form->lang.Apply(bad), std::out_of_range) << bad;
    }
    // The range check has to come before any change. After six refused calls both the number and
    // the window's text are still those of English.
    EXPECT_EQ(dispatcher.ActiveLanguage(), English);
    EXPECT_EQ(form->Caption(), "Report");
    form->Free();
}

TEST(LangDispatcher, EitherSideMayGoFirst)
{
    auto dispatcher = std::make_unique<TLangDispatcher>();
    auto* form = Application().CreateForm<ReportForm>(nullptr, dispatcher.get());

    // A translated control freed before the window: the others still switch.
    QPointer<TSpeedButton> view = form->view;
    delete form->view;
    dispatcher->SetActiveLanguage(Spanish);
    EXPECT_FALSE(view);
    EXPECT_EQ(form->exitButton->Caption(), "&Salir");

    // The dispatcher freed before the window (the data module at LibExit
    // while a modeless window is still open).
    dispatcher.reset();
    EXPECT_EQ(form->lang.Dispatcher(), nullptr);
    // The texts are held on the component's side, so it can still switch its window by itself when
    // no dispatcher is left.
    form->lang.Apply(English);
    EXPECT_EQ(form->Caption(), "Report");
    form->Free();
}

} // namespace
