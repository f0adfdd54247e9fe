#pragma once
// TF_Preview - the report preview window: a finished report on screen,
// page by page, with paging, zoom, printing and keyboard scrolling. The
// caller creates it, hands it the report through Execute (modal) and
// releases it afterwards.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"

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
    explicit TF_Preview(QObject* Owner);
    ~TF_Preview() override;

    // Shows the report modally; returns when the window closes.
    void Execute(orvex::report::Report* Report);

    orvex::report::Viewer* ppViewer1;
    orvex::forms::TPanel* Panel1;
    orvex::forms::TLabel* L_Status;
    orvex::forms::TToolBar* ToolBar1;
    orvex::forms::TSpeedButton* B_Sair;
    orvex::forms::TSpeedButton* B_Imprime;
    orvex::forms::TPanel* Panel4;
    orvex::forms::TPanel* Panel2;
    orvex::forms::TLabel* Label2;
    orvex::forms::TSpeedButton* SpeedButton3;
    orvex::forms::TSpeedButton* SpeedButton4;
    orvex::controls::TNumEdit* NumEdit1;
    orvex::forms::TSpeedButton* SpeedButton5;
    orvex::forms::TSpeedButton* SpeedButton6;
    orvex::forms::TPanel* Panel3;
    orvex::forms::TLabel* Label3;
    orvex::forms::TComboBox* AdrockComboBox1;
    orvex::forms::TPopupMenu* PopupMenu1;
    orvex::forms::TMenuItem* Imprime1;
    orvex::forms::TMenuItem* Irparapgina1;
    orvex::forms::TMenuItem* Zoom1;
    orvex::forms::TMenuItem* Sair1;

protected:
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
    void B_SairClick(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Irparapgina1Click(QObject* Sender);
    void Zoom1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);

private:
    bool Executed = false;
};

// The preview window being shown, if any.
extern TF_Preview* F_Preview;
