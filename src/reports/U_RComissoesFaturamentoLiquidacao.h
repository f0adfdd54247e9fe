#pragma once
// VEN111 - the commission analysis window: invoiced against settled per
// sales team, agent, commission rate and price table. The user picks the
// company, sales teams (one code a line, F3 looks them up), one agent or
// all (F3 looks it up) and the invoicing period, then "&Visualiza" shows
// the report in the preview and "&Imprime" prints it.

#include "platform/db/Query.h"
#include "reports/RelatorioComissoes.h"
#include "templates/C_Print_Form5.h"

namespace orvex::controls {
class TNumEdit;
}
namespace orvex::grid {
class TcxDateEdit;
}

class TF_RComissoesFaturamentoLiquidacao : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RComissoesFaturamentoLiquidacao(QObject* Owner);
    ~TF_RComissoesFaturamentoLiquidacao() override;

    // Shows a freshly created window. Modeless: shown at once, and the
    // window lives on after the call. Modal: refused with a warning when
    // the server's clock and the local clock are more than 3 hours apart,
    // otherwise shown until the user closes it; either way the window is
    // freed before the call returns. The server's clock is read in both
    // modes; its errors reach the caller before anything is shown.
    void Exibir(bool Modal);

    // What "&Visualiza" and "&Imprime" do before the output: checks the
    // filters (a message and the silent abort when one fails), writes the
    // teams to the scratch table, binds the parameters and opens the detail
    // query, its statements run aside while the window shows that it works
    // ("Cancelar" and Esc stop them and end the action silently), then a
    // message and the silent abort when there is no row. The summary's
    // statement starts beside the detail's where the engine allows it
    // (RelatorioComissoes::Abrir); the pages wait for it (or run it) where
    // they reach the summary, or, with ComResumo, it is awaited among those
    // run aside (when there are rows): printing at once has no preview to
    // wait in. A run without a window calls it too.
    void AbrirRelatorio(bool ComResumo = false);

    // The company chosen in cmbEmpresa; 0 when none is shown.
    double CodigoEmpresa() const;

    orvex::forms::TLabel* Label9 = nullptr;
    orvex::forms::TComboBox* cmbEmpresa = nullptr;
    orvex::forms::TLabel* Label7 = nullptr;
    orvex::forms::TMemo* mmEquipe = nullptr;
    orvex::forms::TSpeedButton* SpeedButton1 = nullptr;
    orvex::forms::TLabel* lnlEquipeVenda = nullptr;
    orvex::forms::TLabel* Label2 = nullptr;
    orvex::controls::TNumEdit* edtRep = nullptr;
    orvex::forms::TSpeedButton* B_Agente = nullptr;
    orvex::forms::TLabel* lblRep = nullptr;
    orvex::forms::TLabel* Label5 = nullptr;
    orvex::grid::TcxDateEdit* edtDataFatIni = nullptr;
    orvex::grid::TcxDateEdit* edtDataFatFim = nullptr;

    // The companies the user may see (code, composed text, state, city,
    // name, order-entry filter).
    orvex::db::Query Q_Empresa;
    // The report: Q_Relatorio, QResumo and ppRelatorio with its band events.
    orvex::reports::RelatorioComissoes Relatorio;

    // The chosen teams as the report header shows them ("12, 7").
    QString v_equipes_cabecalho;

    void CarregarEquipes();
    // Shows the documents behind the lines a preview region names
    // (LinhaComissoes::Chave), modally.
    void MostrarDocumentos(const QString& Chave);

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;

    void mmEquipeKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void edtRepKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void SpeedButton1Click(QObject* Sender);
    void B_AgenteClick(QObject* Sender);
    void mmEquipeExit(QObject* Sender);
    void edtRepExit(QObject* Sender);
    // Leaving a date editor that holds a text that is no date: a message,
    // and the editor keeps the focus.
    void edtDataFatExit(QObject* Sender);

private:
    bool EquipesInformadas() const;
    // "Data inválida!" and the silent abort, the editor focused, when it
    // holds a text that is no date; an empty editor or a date passes.
    void RecusarDataInvalida(orvex::grid::TcxDateEdit* Data);
};

// The newest window opened by the entry point; cleared when it is freed.
// (A plain pointer: it is read while the library is being unloaded.)
extern TF_RComissoesFaturamentoLiquidacao* F_RComissoesFaturamentoLiquidacao;
