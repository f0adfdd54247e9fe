/*
 * Turns every message helper into one request and sends it either to an installed handler or to a
 * real modal QMessageBox. The convenience functions go through MessageDlg, which fills in a
 * missing caption and then picks the route. The handler and the texts are shared process-wide, so
 * a change to either affects the next box. TMessageBoxLog takes the handler slot while it lives
 * and answers from its own queue.
 */
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace orvex::forms {

namespace {
TMessageBoxHandler& messageBoxHandler()
{
    // Created on first use and empty until set; empty means the real box is shown.
    static TMessageBoxHandler handler;
    return handler;
}

QString KindCaption(TMsgDlgType type)
{
    const TMessageDlgTexts& texts = MessageDlgTexts();
    switch (type) {
    case TMsgDlgType::Warning:
        return texts.Warning;
    case TMsgDlgType::Error:
        return texts.Error;
    case TMsgDlgType::Information:
        return texts.Information;
    case TMsgDlgType::Confirmation:
        // Leaves the switch for the shared return below, which also catches a value outside the
        // enum.
        break;
    }
    return texts.Confirmation;
}

QMessageBox::Icon KindIcon(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        break;
    }
    return QMessageBox::Question;
}

TModalResult ShowMessageBox(const TMessageBoxRequest& request)
{
    const TMessageDlgTexts& texts = MessageDlgTexts();
    QMessageBox box(KindIcon(request.Type), request.Caption, request.Text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    if (request.Buttons == TMsgDlgButtons::YesNo) {
        QPushButton* yes = box.addButton(texts.Yes, QMessageBox::YesRole);
        QPushButton* no = box.addButton(texts.No, QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Escape or closing the window counts as a click on No, so the comparison below yields
        // mrNo.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? mrYes : mrNo;
    }
    QPushButton* ok = box.addButton(texts.Ok, QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return mrOk;
}
} // namespace

TMessageDlgTexts& MessageDlgTexts()
{
    static TMessageDlgTexts texts;
    return texts;
}

TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, const QString& Caption)
{
    TMessageBoxRequest request;
    request.Type = Type;
    request.Caption = Caption.isEmpty() ? KindCaption(Type) : Caption;
    request.Text = Text;
    request.Buttons = Buttons;
    if (const auto& handler = messageBoxHandler())
        return handler(request);
    return ShowMessageBox(request);
}

void ShowInformation(const QString& Text, const QString& Caption)
{
    MessageDlg(Text, TMsgDlgType::Information, TMsgDlgButtons::Ok, Caption);
}

void ShowWarning(const QString& Text, const QString& Caption)
{
    MessageDlg(Text, TMsgDlgType::Warning, TMsgDlgButtons::Ok, Caption);
}

bool AskYesNo(const QString& Text, const QString& Caption, TMsgDlgType Type)
{
    // Anything but mrYes from a handler, mrOk included, reads as No.
    return MessageDlg(Text, Type, TMsgDlgButtons::YesNo, Caption) == mrYes;
}

void SetMessageBoxHandler(TMessageBoxHandler handler) { messageBoxHandler() = std::move(handler); }

TMessageBoxLog::TMessageBoxLog()
{
    // The handler captures this, so the log must stay at one address while installed.
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) {
        m_shown.push_back(request);
        // Leaves the queue alone: with mrYes queued, a ShowWarning gets mrOk and the next AskYesNo
        // still gets mrYes.
        if (request.Buttons == TMsgDlgButtons::Ok)
            return mrOk;
        if (!m_answers.empty()) {
            const TModalResult answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return request.Buttons == TMsgDlgButtons::YesNo ? mrNo : mrOk;
    });
}

// Drops the handler before the members it writes to are destroyed.
TMessageBoxLog::~TMessageBoxLog() { SetMessageBoxHandler({}); }

QStringList TMessageBoxLog::Texts() const
{
    QStringList texts;
    for (const auto& request : m_shown)
        texts.append(request.Text);
    return texts;
}

} // namespace orvex::forms
