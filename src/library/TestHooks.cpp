/*
 * Gives tests a table of C function pointers that act inside the loaded library. Some hooks read
 * state through DataModule_Library and answer with an empty text, 0 or null when there is no
 * module. RunFailingHandler and ExecInHandler go through forms::Dispatch, so their exceptions
 * travel as those of a window's event handler do.
 */
#include "library/TestHooks.h"

#include "data/Clock.h"
#include "data/U_Datamodule_Library.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/format/Format.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Dispatch.h"
#include "reports/U_RComissoesFaturamentoLiquidacao.h"

#include <QByteArray>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Owns the components after FollowLanguage returns; without it each would be destroyed there and
// its window's title would stop following the language.
std::vector<std::unique_ptr<orvex::lang::TLangComponent>> g_translations;

void SetLocalClock(double dayCount)
{
    // NaN compares unequal even to itself, so only isnan can detect it.
    if (std::isnan(dayCount))
        orvex::data::SetLocalClock({});
    else
        orvex::data::SetLocalClock([dayCount] { return dayCount; });
}

const char* ConnectionParams()
{
    // Static, so the pointer outlives the call; FieldDisplayText has a buffer of its own, and
    // neither call overwrites the other's text.
    static QByteArray text;
    text = DataModule_Library ? DataModule_Library->Database1.Params().join(QLatin1Char('\n')).toUtf8() : QByteArray();
    return text.constData();
}

int ActiveLanguage() { return DataModule_Library ? DataModule_Library->siLangDispatcher_Main.ActiveLanguage() : 0; }

void FollowLanguage(QObject* window, const char* portuguese, const char* spanish, const char* english)
{
    auto component = std::make_unique<orvex::lang::TLangComponent>(
        DataModule_Library ? &DataModule_Library->siLangDispatcher_Main : nullptr);
    component->AddCaption(window,
                          {QString::fromUtf8(portuguese), QString::fromUtf8(spanish), QString::fromUtf8(english)});
    g_translations.push_back(std::move(component));
}

QObject* ReportWindow() { return F_RComissoesFaturamentoLiquidacao; }

void* Handle()
{
    const orvex::db::Connection* connection = DataModule_Library ? DataModule_Library->Database1.Handle() : nullptr;
    return connection ? connection->nativeHandle() : nullptr;
}

void RunFailingHandler(const char* message)
{
    orvex::forms::Dispatch(nullptr, [message] {
        if (!message)
            orvex::forms::Abort();
        throw std::runtime_error(message);
    });
}

const char* FieldDisplayText(const char* sql, const char* mask, char decimalSeparator, char thousandSeparator)
{
    // These settings are process-wide and are not put back, so later formatting uses them too.
    orvex::format::ProcessSettings().DecimalSeparator = QLatin1Char(decimalSeparator);
    orvex::format::ProcessSettings().ThousandSeparator = QLatin1Char(thousandSeparator);
    static QByteArray text;
    orvex::db::Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QString::fromUtf8(sql));
    q.Open();
    q.Fields(0).setDisplayFormat(QString::fromUtf8(mask));
    text = q.Fields(0).DisplayText().toUtf8();
    return text.constData();
}

void ExecInHandler(const char* sql)
{
    const QString text = QString::fromUtf8(sql);
    // text is captured by reference, so the handler has to run before ExecInHandler returns.
    orvex::forms::Dispatch(nullptr, [&text] {
        orvex::db::Query q(QString::fromLatin1(DataBaseAlias));
        q.SQL().Add(text);
        q.ExecSQL();
    });
}

// The order must match the fields of Ven111TestHooks. RunFailingHandler and ExecInHandler have the
// same type, so swapping them would still compile.
const Ven111TestHooks hooks{&SetLocalClock, &ConnectionParams,  &ActiveLanguage,   &FollowLanguage, &ReportWindow,
                            &Handle,        &RunFailingHandler, &FieldDisplayText, &ExecInHandler};

} // namespace

extern "C" __attribute__((visibility("default"))) const Ven111TestHooks* Ven111_TestHooks() { return &hooks; }
