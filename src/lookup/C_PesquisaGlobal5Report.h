#pragma once
// TF_PesquisaGlobal5Report - the multi-select lookup dialog: the caller
// fills parametrosPesquisa and calls Open, which returns the keys of the
// accepted row or of every ticked row, or nothing when the user cancels
// or the call fails. Knows an active/inactive status column: "Ativos" and
// "Inativos" filter on it and inactive rows are drawn red.

#include "lookup/C_PesquisaGlobal5.h"

#include <QStringList>

#include <memory>

struct TParametrosPesquisa {
    QString Sql;
    orvex::db::Value ResultField;
    orvex::db::Value DefaultField;
    orvex::db::Value DefaultOperator;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public orvex::forms::TForm, public orvex::lookup::TPesquisaComum {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QObject* Owner);
    ~TF_PesquisaGlobal5Report() override;

    // Shows the rows of parametrosPesquisa.Sql modally. Returns the list of
    // keys (the caller's), or nullptr when the user cancelled or the call
    // failed; parametrosPesquisa holds its defaults again afterwards.
    std::unique_ptr<QStringList> Open();
    QString Predicado(const QString& operador, const QString& valor);

    orvex::grid::TDataSource DataSource1;
    orvex::forms::TMenuItem* Localizar1 = nullptr;
    orvex::forms::TToolBar* ToolBar2 = nullptr;
    orvex::forms::TPanel* Panel2 = nullptr;
    orvex::forms::TSpeedButton* B_Localiza = nullptr;
    orvex::forms::TPanel* Panel3 = nullptr;
    orvex::forms::TRadioButton* RadioMaiuscula = nullptr;
    orvex::forms::TRadioButton* RadioMinuscula = nullptr;
    orvex::forms::TRadioButton* RadioIdentico = nullptr;
    orvex::forms::TPanel* Panel4 = nullptr;
    orvex::forms::TPanel* Panel5 = nullptr;
    orvex::forms::TComboBox* ComboBox1 = nullptr;
    orvex::forms::TComboBox* ComboBox2 = nullptr;
    orvex::forms::TPanel* pnlAtivo = nullptr;
    orvex::forms::TCheckBox* chkAtivos = nullptr;
    orvex::forms::TCheckBox* chkInativos = nullptr;
    orvex::forms::TPanel* pnlMultiplasSelecao = nullptr;
    orvex::forms::TSpeedButton* b_SelecionarTodos = nullptr;
    orvex::forms::TSpeedButton* b_DesmarcarTodos = nullptr;
    orvex::forms::TSpeedButton* b_InverterSelecao = nullptr;
    // The grid's table view: eleven columns, 0 the tick box bound to SEL,
    // 1 to 9 the shown columns, 10 the hidden status column.
    orvex::grid::TDBGrid* cxGrid1DBTableView1 = nullptr;
    orvex::grid::TColumn& grdColunSelecionado() const { return cxGrid1DBTableView1->Columns(0); }
    orvex::grid::TColumn& grdAtivo() const { return cxGrid1DBTableView1->Columns(10); }
    orvex::db::Query Query;

    TParametrosPesquisa parametrosPesquisa;

    static constexpr int ViewColumns = 11;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    void cxGrid1DBTableView1DblClick(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void B_LocalizaClick(QObject* Sender);
    void Localizar1Click(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void Word_SearchKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void chkAtivosClick(QObject* Sender);
    void chkInativosClick(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void cxGrid1DBTableView1CustomDrawCell(orvex::grid::TDBGrid* Sender, int Row, orvex::grid::TColumn& Column,
                                           bool Selected, orvex::grid::TCellColors& Colors);

private:
    void LimpaParametros();
    void MontaConsultaBase();
    // Sets SEL of every row to what novo makes of its value, keeping the
    // current row.
    void Marcar(const std::function<int(int)>& novo);
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
