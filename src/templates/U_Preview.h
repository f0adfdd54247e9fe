#pragma once
// TF_Preview - the report preview window: a finished report on screen,
// page by page, with paging, zoom, printing and keyboard scrolling. The
// caller creates it, hands it the report through Execute (modal) and
// releases it afterwards.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/Resource.h"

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

    orvex::report::Viewer* ppViewer1 = nullptr;
    orvex::forms::TPanel* Panel1 = nullptr;
    orvex::forms::TLabel* L_Status = nullptr;
    orvex::forms::TToolBar* ToolBar1 = nullptr;
    orvex::forms::TSpeedButton* B_Sair = nullptr;
    orvex::forms::TSpeedButton* B_Imprime = nullptr;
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
    orvex::forms::TMenuItem* Irparapgina1 = nullptr;
    orvex::forms::TMenuItem* Zoom1 = nullptr;
    orvex::forms::TMenuItem* Sair1 = nullptr;

protected:
    void Declare(orvex::forms::TFormDeclaration& D) override;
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
