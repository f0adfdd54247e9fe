#pragma once
// TF_Erro - the library's error window and its exception event. Every
// exception that escapes a handler of the library's windows arrives at
// Translate. An ordinary error is turned into a message for the user by
// the database (orvex.pkg_erro.mensagem_erro) and shown in a small
// borderless modal window; the technical text can be copied to the
// clipboard. An error written for the user (forms::UserFacingError, such
// as "no printer installed") is shown as it is, its text also kept as the
// technical text. A failed online accounting posting ("CTB_ONLINE") has its
// inconsistencies recorded, listed and cleared instead.
//
// One instance, F_Erro, lives from the library's load to LibExit; it is
// hidden between errors and reused.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/Resource.h"

#include <exception>

class TF_Erro : public orvex::forms::TForm {
    Q_OBJECT
public:
    using TForm::TForm;
    ~TF_Erro() override;

    orvex::forms::TImage* Image1 = nullptr;
    orvex::forms::TSpeedButton* SpeedButton1 = nullptr;
    orvex::forms::TImage* Image2 = nullptr;
    orvex::forms::TMemo* Memo1 = nullptr;
    orvex::forms::TPopupMenu* PopupMenu1 = nullptr;
    orvex::forms::TMenuItem* Copiarinformaestcnicas1 = nullptr;
    orvex::forms::TMenuItem* Fechar1 = nullptr;

    // The application's exception event. Only E's message is read; Sender
    // is not used. An error of the database while the message is looked up,
    // or while the inconsistencies are recorded, listed or cleared, leaves
    // Translate to its caller.
    void Translate(QObject* Sender, const std::exception& E);

    // When Translate itself failed with Failure while handling E: shows E's
    // own text as the message, with the failure noted in the technical
    // information. Never uses the database.
    void ShowUntranslated(const std::exception& E, const std::exception& Failure);

    // The technical text of the error shown last on the ordinary road.
    const QString& MensagemTecnica() const { return sMensagemTecnica; }

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);

private:
    void TranslateMessage(const QString& Mensagem);
    void ShowAsWritten(const QString& Mensagem);
    void TranslateAccounting();
    void SetMemoText(const QString& Text);
    void Exibir();

    QString sMensagemTecnica;
};

// Created when the library loads, freed by LibExit; cleared when freed.
extern TF_Erro* F_Erro;
