#pragma once
// TF_PesquisaGlobal - the oldest lookup dialog: the caller writes its
// statement into Query (with a parameter "WordSearch" for the search
// pattern when the search panel is wanted), sets ResultField and
// WordSearch, and calls Open; the whole accepted row stays readable with
// GetResults. A column title click rewrites the statement's own ORDER BY,
// ascending and descending in turn.

#include "lookup/PesquisaComum.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DataSource.h"

#include <vector>

class TF_PesquisaGlobal : public orvex::forms::TForm, public orvex::lookup::TPesquisaComum {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QObject* Owner);
    ~TF_PesquisaGlobal() override;

    // Shows the rows of Query modally; column ResultField (1-based) of the
    // accepted row, or Null.
    orvex::db::Value Open();
    // Column index (1-based) of the last accepted row.
    orvex::db::Value GetResults(int index) const;

    orvex::forms::TSpeedButton* B_Pesquisa = nullptr;
    orvex::grid::TDataSource DataSource1;
    orvex::db::Query Query;
    orvex::grid::TDBGrid* DBGrid1 = nullptr;
    orvex::forms::TLabel* Label1 = nullptr;
    orvex::forms::TRadioButton* RadioButton1 = nullptr;
    orvex::forms::TRadioButton* RadioButton2 = nullptr;
    orvex::forms::TRadioButton* RadioButton3 = nullptr;
    orvex::forms::TToolBar* ToolBar1 = nullptr;
    orvex::forms::TMenuItem* Pesquisar2 = nullptr;

    int ResultField = 0;
    bool WordSearch = false;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;

    void B_PesquisaClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void DBGrid1TitleClick(orvex::grid::TColumn& Column);
    void Pesquisar2Click(QObject* Sender);

private:
    // Binds the search pattern of the search text and reopens the query.
    void AplicaPadrao();
    std::vector<orvex::db::Value> Results;
};

// Sorts the grid's query by the clicked column: rewrites the statement's
// own ORDER BY, ascending, or descending when it was ascending by it.
void OrdenaColuna(orvex::grid::TDBGrid* Grid, orvex::grid::TColumn& Column);

extern TF_PesquisaGlobal* F_PesquisaGlobal;
