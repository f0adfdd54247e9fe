/*
 * Registers the shared components and handlers under their names and closes the dialog through its
 * modal result. The menu entries click the matching buttons, and the buttons set the result on the
 * window given at construction.
 */
#include "lookup/PesquisaComum.h"

#include "platform/forms/Form.h"
#include "platform/forms/Resource.h"

namespace orvex::lookup {

void TPesquisaComum::DeclaraComuns(forms::TFormDeclaration& D)
{
    ORVEX_HANDLER(D, B_OKClick);
    ORVEX_HANDLER(D, B_CancelaClick);
    ORVEX_HANDLER(D, OK1Click);
    ORVEX_HANDLER(D, Cancela1Click);
    ORVEX_MEMBER(D, Panel1);
    ORVEX_MEMBER(D, Word_Search);
    ORVEX_MEMBER(D, PopupMenu1);
    ORVEX_MEMBER(D, Pesquisar1);
    ORVEX_MEMBER(D, OK1);
    ORVEX_MEMBER(D, Cancela1);
    ORVEX_MEMBER(D, N1);
    ORVEX_MEMBER(D, PopupMenu2);
    ORVEX_MEMBER(D, Panel_ToolBar);
    ORVEX_MEMBER(D, Panel_TopToolBar);
    ORVEX_MEMBER(D, B_OK);
    ORVEX_MEMBER(D, B_Cancela);
    ORVEX_MEMBER(D, B_Tabela);
}

void TPesquisaComum::B_OKClick(QObject*) { m_janela.SetModalResult(forms::mrOk); }

void TPesquisaComum::B_CancelaClick(QObject*) { m_janela.SetModalResult(forms::mrCancel); }

// Going through the button keeps one path for accepting, whether by menu, button or the
// single-match rule.
void TPesquisaComum::OK1Click(QObject*) { B_OK->Click(); }

void TPesquisaComum::Cancela1Click(QObject*) { B_Cancela->Click(); }

} // namespace orvex::lookup
