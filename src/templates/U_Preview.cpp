#include "templates/U_Preview.h"

#include "controls/NumEditKind.h"
#include "platform/report/Report.h"
#include "platform/report/ViewerKind.h"

#include <QScrollBar>

#include <cmath>

using namespace orvex::forms;
using orvex::controls::TNumEdit;
using orvex::report::Viewer;
using orvex::report::ZoomSetting;

TF_Preview* F_Preview = nullptr;

void TF_Preview::Declare(TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_Preview"));
    D.Handler(QStringLiteral("NumEdit1Enter"), &TF_Preview::NumEdit1Enter);
    D.Handler(QStringLiteral("NumEdit1Exit"), &TF_Preview::NumEdit1Exit);
    D.Handler(QStringLiteral("NumEdit1KeyDown"), &TF_Preview::NumEdit1KeyDown);
    D.Handler(QStringLiteral("ppViewer1PageChange"), &TF_Preview::ppViewer1PageChange);
    D.Handler(QStringLiteral("ppViewer1StatusChange"), &TF_Preview::ppViewer1StatusChange);
    D.Handler(QStringLiteral("AdrockComboBox1Change"), &TF_Preview::AdrockComboBox1Change);
    D.Handler(QStringLiteral("SpeedButton3Click"), &TF_Preview::SpeedButton3Click);
    D.Handler(QStringLiteral("SpeedButton4Click"), &TF_Preview::SpeedButton4Click);
    D.Handler(QStringLiteral("SpeedButton5Click"), &TF_Preview::SpeedButton5Click);
    D.Handler(QStringLiteral("SpeedButton6Click"), &TF_Preview::SpeedButton6Click);
    D.Handler(QStringLiteral("B_ImprimeClick"), &TF_Preview::B_ImprimeClick);
    D.Handler(QStringLiteral("B_SairClick"), &TF_Preview::B_SairClick);
    D.Handler(QStringLiteral("Imprime1Click"), &TF_Preview::Imprime1Click);
    D.Handler(QStringLiteral("Irparapgina1Click"), &TF_Preview::Irparapgina1Click);
    D.Handler(QStringLiteral("Zoom1Click"), &TF_Preview::Zoom1Click);
    D.Handler(QStringLiteral("Sair1Click"), &TF_Preview::Sair1Click);
    D.Member(QStringLiteral("ppViewer1"), ppViewer1);
    D.Member(QStringLiteral("Panel1"), Panel1);
    D.Member(QStringLiteral("L_Status"), L_Status);
    D.Member(QStringLiteral("ToolBar1"), ToolBar1);
    D.Member(QStringLiteral("B_Sair"), B_Sair);
    D.Member(QStringLiteral("B_Imprime"), B_Imprime);
    D.Member(QStringLiteral("Panel4"), Panel4);
    D.Member(QStringLiteral("Panel2"), Panel2);
    D.Member(QStringLiteral("Label2"), Label2);
    D.Member(QStringLiteral("SpeedButton3"), SpeedButton3);
    D.Member(QStringLiteral("SpeedButton4"), SpeedButton4);
    D.Member(QStringLiteral("NumEdit1"), NumEdit1);
    D.Member(QStringLiteral("SpeedButton5"), SpeedButton5);
    D.Member(QStringLiteral("SpeedButton6"), SpeedButton6);
    D.Member(QStringLiteral("Panel3"), Panel3);
    D.Member(QStringLiteral("Label3"), Label3);
    D.Member(QStringLiteral("AdrockComboBox1"), AdrockComboBox1);
    D.Member(QStringLiteral("PopupMenu1"), PopupMenu1);
    D.Member(QStringLiteral("Imprime1"), Imprime1);
    D.Member(QStringLiteral("Irparapgina1"), Irparapgina1);
    D.Member(QStringLiteral("Zoom1"), Zoom1);
    D.Member(QStringLiteral("Sair1"), Sair1);
}

TF_Preview::~TF_Preview()
{
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::Execute(orvex::report::Report* Report)
{
    ppViewer1->SetReport(Report);
    ShowModal();
}

void TF_Preview::FormShow(QObject* Sender)
{
    TForm::FormShow(Sender);
    Executed = false;
    AdrockComboBox1->SetItemIndex(0); // the viewer already starts in page width
    SetActiveControl(NumEdit1);
}

void TF_Preview::NumEdit1Enter(QObject*)
{
    if (Executed)
        return;
    ppViewer1->GenerateReport();
    Executed = true;
}

void TF_Preview::NumEdit1Exit(QObject*) { ppViewer1->GotoPage(int(std::lround(double(NumEdit1->Value())))); }

void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar* v = ppViewer1->VerticalScrollBar();
    QScrollBar* h = ppViewer1->HorizontalScrollBar();
    const bool ctrl = Shift == Qt::ControlModifier;
    const int bottom = ppViewer1->VertRange() - ppViewer1->PageAreaHeight();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_PageUp:
        if (v->value() == 0) {
            ppViewer1->PriorPage();
            v->setValue(ppViewer1->VertRange() - ppViewer1->PageAreaHeight());
        } else {
            v->setValue(v->value() - 10 * v->singleStep());
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() == bottom) {
            ppViewer1->NextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_Home:
        if (ctrl)
            ppViewer1->FirstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_End:
        if (ctrl)
            ppViewer1->LastPage();
        else
            v->setValue(bottom);
        break;
    default:
        break;
    }
}

void TF_Preview::ppViewer1PageChange(QObject*) { NumEdit1->SetValue(ppViewer1->AbsolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(QObject*) { L_Status->SetCaption(ppViewer1->Status()); }

void TF_Preview::AdrockComboBox1Change(QObject*)
{
    const QString item = AdrockComboBox1->Text();
    if (item == QStringLiteral("Largura da Página"))
        ppViewer1->SetZoomSetting(ZoomSetting::PageWidth);
    else if (item == QStringLiteral("Página Inteira"))
        ppViewer1->SetZoomSetting(ZoomSetting::WholePage);
    else if (item == QStringLiteral("Tamanho Normal"))
        ppViewer1->SetZoomPercentage(100);
    else
        ppViewer1->SetZoomPercentage(QString(item).remove(u'%').toInt());
    SetActiveControl(NumEdit1);
}

void TF_Preview::SpeedButton3Click(QObject*) { ppViewer1->FirstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ppViewer1->PriorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ppViewer1->NextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ppViewer1->LastPage(); }
void TF_Preview::B_ImprimeClick(QObject*) { ppViewer1->Print(); }
void TF_Preview::B_SairClick(QObject*) { Close(); }
void TF_Preview::Imprime1Click(QObject*) { B_Imprime->Click(); }
void TF_Preview::Irparapgina1Click(QObject*) { SetActiveControl(NumEdit1); }
void TF_Preview::Zoom1Click(QObject*) { SetActiveControl(AdrockComboBox1); }
void TF_Preview::Sair1Click(QObject*) { B_Sair->Click(); }
