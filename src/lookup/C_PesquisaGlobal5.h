#pragma once
// TF_PesquisaGlobal5 - the general lookup dialog. The caller hands it a
// complete SELECT statement; the dialog wraps it as an inline view, shows
// its rows, lets the user search any column and sort by a column title,
// and returns one value of the accepted row (Null when cancelled).

#include "lookup/PesquisaComum.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h"

enum pgStyle { pgSingle, pgWordSearch };

class TF_PesquisaGlobal5 : public orvex::forms::TForm, public orvex::lookup::TPesquisaComum {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QObject* Owner);
    ~TF_PesquisaGlobal5() override;

    // Shows the rows of SQL modally and returns column ResultField (1-based)
    // of the accepted row, or Null. DefaultField (1-based, among all the
    // statement's columns) and DefaultOperator (1-based) preselect the search
    // column and operator in word-search style; a non-empty OrderField gives
    // the initial order. A statement the database refuses raises before the
    // dialog shows.
    orvex::db::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                          const QString& OrderField);
    QString Predicado(const QString& operador, const QString& valor);

    orvex::grid::TDataSource DataSource1;
    orvex::db::Query Query;
    orvex::grid::TDBGrid* DBGrid1 = nullptr;
    orvex::forms::TComboBox* ComboBox1 = nullptr;
    orvex::forms::TComboBox* ComboBox2 = nullptr;
    orvex::forms::TMenuItem* Localizar1 = nullptr;
    orvex::forms::TRadioButton* RadioMaiuscula = nullptr;
    orvex::forms::TRadioButton* RadioMinuscula = nullptr;
    orvex::forms::TRadioButton* RadioIdentico = nullptr;
    orvex::forms::TToolBar* ToolBar2 = nullptr;
    orvex::forms::TPanel* Panel2 = nullptr;
    orvex::forms::TSpeedButton* B_Localiza = nullptr;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    void DBGrid1DblClick(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void DBGrid1TitleClick(orvex::grid::TColumn& Column);
    void B_LocalizaClick(QObject* Sender);
    void Localizar1Click(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void Word_SearchKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void QueryAfterOpen(orvex::db::Query& DataSet);
};

// The library-wide instance, created at load and freed by LibExit.
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
