#pragma once
// Message boxes: information and warning with one OK button, Yes/No
// questions, each with an optional caption of its own. Without a caption
// a box takes its kind's caption from MessageDlgTexts(), which a
// translation component may change with the language.
//
// Tests install a handler (or a TMessageBoxLog) to see what would be shown
// and to answer it; otherwise a real modal QMessageBox is shown.

#include "platform/forms/ModalResult.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace orvex::forms {

enum class TMsgDlgType { Warning, Error, Information, Confirmation };
enum class TMsgDlgButtons { Ok, YesNo };

struct TMessageBoxRequest {
    TMsgDlgType Type = TMsgDlgType::Information;
    QString Caption;
    QString Text;
    TMsgDlgButtons Buttons = TMsgDlgButtons::Ok;
};

// Captions of the kinds and texts of the buttons (with their accelerators).
struct TMessageDlgTexts {
    QString Warning = QStringLiteral("Warning");
    QString Error = QStringLiteral("Error");
    QString Information = QStringLiteral("Information");
    QString Confirmation = QStringLiteral("Confirm");
    QString Yes = QStringLiteral("&Yes");
    QString No = QStringLiteral("&No");
    QString Ok = QStringLiteral("OK");
    // The other buttons of the standard dialogs.
    QString Cancel = QStringLiteral("Cancel");
    QString Abort = QStringLiteral("&Abort");
    QString Retry = QStringLiteral("&Retry");
    QString Ignore = QStringLiteral("&Ignore");
    QString All = QStringLiteral("&All");
    QString NoToAll = QStringLiteral("N&o to All");
    QString YesToAll = QStringLiteral("Yes to &All");
    QString Help = QStringLiteral("&Help");
};
TMessageDlgTexts& MessageDlgTexts();

// Shows a modal message box and returns the button chosen (mrOk, mrYes,
// mrNo; closing a Yes/No box without a choice gives mrNo). An empty
// caption takes the kind's caption.
TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, const QString& Caption = {});

void ShowInformation(const QString& Text, const QString& Caption = {});
void ShowWarning(const QString& Text, const QString& Caption = {});
// True for Yes.
bool AskYesNo(const QString& Text, const QString& Caption = {}, TMsgDlgType Type = TMsgDlgType::Confirmation);

// Replaces the real message box; an empty function restores it.
using TMessageBoxHandler = std::function<TModalResult(const TMessageBoxRequest&)>;
void SetMessageBoxHandler(TMessageBoxHandler handler);

// For tests: while it lives, records every message box instead of showing
// it. OK boxes answer mrOk; questions take the queued answers in order,
// then mrNo.
class TMessageBoxLog {
public:
    TMessageBoxLog();
    ~TMessageBoxLog();
    TMessageBoxLog(const TMessageBoxLog&) = delete;
    TMessageBoxLog& operator=(const TMessageBoxLog&) = delete;

    void Answer(TModalResult result) { m_answers.push_back(result); }
    const std::vector<TMessageBoxRequest>& Shown() const { return m_shown; }
    QStringList Texts() const;

private:
    std::vector<TMessageBoxRequest> m_shown;
    std::deque<TModalResult> m_answers;
};

} // namespace orvex::forms
