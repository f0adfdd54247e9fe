#pragma once
// TF_Preview - the report preview window: a finished report on screen,
// page by page, with paging, zoom, printing and keyboard scrolling. The
// caller creates it, hands it the report through Execute (modal) and
// releases it afterwards. Its search bar finds texts in the pages (Ctrl+F,
// F3 and Shift+F3, Esc closes it), the report map shows the report's
// groups beside the pages, and Ctrl+C copies the texts of a rectangle
// dragged on a page. Given OnExportar, "Exportar" (Ctrl+E) calls it.
// The pages show as they are generated, with a progress bar; "Cancelar"
// (or Esc) stops the run and keeps the pages made, and printing or
// exporting a report that was not made whole asks first; the export then
// makes it whole here, where "Cancelar" stops it, and follows once it is.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/Resource.h"
#include "platform/lang/LangDispatcher.h"

#include <functional>

namespace orvex::controls {
class TNumEdit;
}
namespace orvex::report {
class Report;
class Viewer;
} // namespace orvex::report

class TF_Preview : public orvex::forms::TForm {
    Q_OBJECT
public:
    using TForm::TForm;
    ~TF_Preview() override;

    // Shows the report modally; returns when the window closes.
    void Execute(orvex::report::Report* Report);
    // Exports the report shown (the export dialog of the window that opened
    // it); set before Execute. Without it the preview offers no export.
    std::function<void()> OnExportar;

    orvex::report::Viewer* ppViewer1 = nullptr;
    orvex::forms::TPanel* Panel1 = nullptr;
    orvex::forms::TLabel* L_Status = nullptr;
    orvex::forms::TToolBar* ToolBar1 = nullptr;
    orvex::forms::TSpeedButton* B_Sair = nullptr;
    orvex::forms::TSpeedButton* B_Imprime = nullptr;
    orvex::forms::TSpeedButton* B_Exportar = nullptr;
    orvex::forms::TSpeedButton* B_Cancelar = nullptr;
    orvex::forms::TProgressBar* PB_Geracao = nullptr;
    orvex::forms::TPanel* Panel4 = nullptr;
    orvex::forms::TPanel* Panel2 = nullptr;
    orvex::forms::TLabel* Label2 = nullptr;
    orvex::forms::TSpeedButton* SpeedButton3 = nullptr;
    orvex::forms::TSpeedButton* SpeedButton4 = nullptr;
    orvex::controls::TNumEdit* NumEdit1 = nullptr;
    orvex::forms::TSpeedButton* SpeedButton5 = nullptr;
    orvex::forms::TSpeedButton* SpeedButton6 = nullptr;
    orvex::forms::TPanel* Panel3 = nullptr;
    orvex::forms::TLabel* Label3 = nullptr;
    orvex::forms::TComboBox* AdrockComboBox1 = nullptr;
    orvex::forms::TPopupMenu* PopupMenu1 = nullptr;
    orvex::forms::TMenuItem* Imprime1 = nullptr;
    orvex::forms::TMenuItem* Exportar1 = nullptr;
    orvex::forms::TMenuItem* Irparapgina1 = nullptr;
    orvex::forms::TMenuItem* Zoom1 = nullptr;
    orvex::forms::TMenuItem* Sair1 = nullptr;
    orvex::forms::TSpeedButton* B_Localiza = nullptr;
    orvex::forms::TSpeedButton* B_Mapa = nullptr;
    orvex::forms::TPanel* P_Localiza = nullptr;
    orvex::forms::TLabel* L_Localiza = nullptr;
    orvex::forms::TEdit* E_Localiza = nullptr;
    orvex::forms::TSpeedButton* B_Anterior = nullptr;
    orvex::forms::TSpeedButton* B_Proxima = nullptr;
    orvex::forms::TCheckBox* CB_Maiusculas = nullptr;
    orvex::forms::TLabel* L_Ocorrencias = nullptr;
    orvex::forms::TSpeedButton* B_FechaLocaliza = nullptr;
    orvex::forms::TMenuItem* Localizar1 = nullptr;
    orvex::forms::TMenuItem* Proxima1 = nullptr;
    orvex::forms::TMenuItem* Anterior1 = nullptr;
    orvex::forms::TMenuItem* Copiar1 = nullptr;
    orvex::forms::TPopupMenu* PopupMenu2 = nullptr;
    orvex::lang::TLangComponent siLang_F_Preview;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    void NumEdit1Enter(QObject* Sender);
    void NumEdit1Exit(QObject* Sender);
    void NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(QObject* Sender);
    void ppViewer1StatusChange(QObject* Sender);
    void AdrockComboBox1Change(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void B_ExportarClick(QObject* Sender);
    void B_CancelarClick(QObject* Sender);
    void Exportar1Click(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Irparapgina1Click(QObject* Sender);
    void Zoom1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);
    void B_LocalizaClick(QObject* Sender);
    void B_MapaClick(QObject* Sender);
    void E_LocalizaChange(QObject* Sender);
    void CB_MaiusculasClick(QObject* Sender);
    void B_AnteriorClick(QObject* Sender);
    void B_ProximaClick(QObject* Sender);
    void B_FechaLocalizaClick(QObject* Sender);
    void Localizar1Click(QObject* Sender);
    void Proxima1Click(QObject* Sender);
    void Anterior1Click(QObject* Sender);
    void Copiar1Click(QObject* Sender);

private:
    void Traducoes();
    // The search's count in the bar, and what the menu offers.
    void MostraOcorrencias();
    // The run's progress, what may be done meanwhile, and the status line.
    void MostraProgresso();
    // Printing or exporting pages that are not the whole report: asked
    // first (Texto has "%1" for the pages made).
    bool ConfirmaIncompleto(const orvex::lang::TLangTexts& Texto);
    std::size_t Idioma();
    bool Executed = false;
    // The run under way makes the report whole for an export.
    bool ExportarAoCompletar = false;
};

// The preview window being shown, if any.
extern TF_Preview* F_Preview;
