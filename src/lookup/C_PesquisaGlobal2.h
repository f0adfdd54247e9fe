#pragma once
// TF_PesquisaGlobal2 - the earlier lookup dialog: the caller's statement
// wrapped as an inline view, searched and sorted by column title, one
// value of the accepted row returned. No initial order, no hidden ROWID,
// and a search never closes the dialog.

#include "lookup/PesquisaComum.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h"

namespace C_PesquisaGlobal2 {
enum pgStyle { pgSingle, pgWordSearch };
}

class TF_PesquisaGlobal2 : public orvex::forms::TForm, public orvex::lookup::TPesquisaComum {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QObject* Owner);
    ~TF_PesquisaGlobal2() override;

    // As TF_PesquisaGlobal5::Open without an initial order; DefaultOperator
    // counts in this dialog's operator order ("Contendo" first).
    orvex::db::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                          C_PesquisaGlobal2::pgStyle Style);
    QString Predicado(const QString& operador, const QString& valor);

    orvex::grid::TDataSource DataSource1;
    orvex::db::Query Query;
    orvex::grid::TDBGrid* DBGrid1 = nullptr;
    orvex::forms::TComboBox* ComboBox1 = nullptr;
    orvex::forms::TComboBox* ComboBox2 = nullptr;
    orvex::forms::TRadioButton* RadioMinuscula = nullptr;
    orvex::forms::TRadioButton* RadioMaiuscula = nullptr;
    orvex::forms::TRadioButton* RadioIdentico = nullptr;
    orvex::forms::TSpeedButton* B_Pesquisa = nullptr;
    orvex::forms::TMenuItem* Localizar1 = nullptr;
    orvex::forms::TToolBar* ToolBar1 = nullptr;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    void B_PesquisaClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void DBGrid1TitleClick(orvex::grid::TColumn& Column);
    void Localizar1Click(QObject* Sender);
    void Word_SearchKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void DBGrid1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
