#pragma once
// What the four lookup dialogs are made of alike: the components of their
// shared resource TF_PesquisaComum (the context menus with OK and Cancela,
// the tool-bar band, the search panel) with the tool-bar buttons and the
// search box each dialog places there, and the OK and Cancela handlers.
// A dialog derives from the platform's window class and from this part,
// and calls DeclaraComuns from its Declare after naming its resource.

#include "platform/forms/Controls.h"
#include "platform/forms/PopupMenu.h"

namespace orvex::forms {
class TForm;
class TFormDeclaration;
} // namespace orvex::forms

namespace orvex::lookup {

class TPesquisaComum {
public:
    explicit TPesquisaComum(forms::TForm& Janela)
        : m_janela(Janela)
    {
    }
    TPesquisaComum(const TPesquisaComum&) = delete;
    TPesquisaComum& operator=(const TPesquisaComum&) = delete;

    forms::TPanel* Panel1 = nullptr;
    forms::TEdit* Word_Search = nullptr;
    forms::TPopupMenu* PopupMenu1 = nullptr;
    forms::TMenuItem* Pesquisar1 = nullptr;
    forms::TMenuItem* OK1 = nullptr;
    forms::TMenuItem* Cancela1 = nullptr;
    forms::TMenuItem* N1 = nullptr;
    forms::TPopupMenu* PopupMenu2 = nullptr;
    forms::TPanel* Panel_ToolBar = nullptr;
    forms::TPanel* Panel_TopToolBar = nullptr;
    forms::TSpeedButton* B_OK = nullptr;
    forms::TSpeedButton* B_Cancela = nullptr;
    forms::TSpeedButton* B_Tabela = nullptr;

protected:
    ~TPesquisaComum() = default;

    // The members and handlers above, by their names.
    void DeclaraComuns(forms::TFormDeclaration& D);

    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);

private:
    forms::TForm& m_janela;
};

} // namespace orvex::lookup
