#include "templates/U_Preview.h"

#include "controls/NumEdit.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace orvex::forms;
using orvex::controls::TNumEdit;
using orvex::report::Viewer;
using orvex::report::ZoomSetting;

TF_Preview* F_Preview = nullptr;

namespace {

TSpeedButton* ToolButton(const QString& caption, const QString& hint, int w, int h, QWidget* parent)
{
    auto* b = new TSpeedButton(caption, parent);
    b->SetHint(hint);
    b->setFixedSize(w, h);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("color: navy"));
    return b;
}

// A sunken toolbar group with its navy caption on top; returns the layout
// the group's controls go into.
QVBoxLayout* Group(TPanel*& panel, TLabel*& caption, const QString& text, int w, int margin, QWidget* parent)
{
    panel = new TPanel(parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedSize(w, 49);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margin, 1, margin, 1);
    layout->setSpacing(0);
    caption = new TLabel(text, panel);
    caption->setStyleSheet(QStringLiteral("color: navy"));
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);
    return layout;
}

} // namespace

TF_Preview::TF_Preview(QObject* Owner) : TForm(Owner)
{
    SetCaption(QStringLiteral("Visualização"));
    resize(979, 692);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    ToolBar1 = new TToolBar(this);
    ToolBar1->setFixedHeight(55);
    ToolBar1->setFrameShape(QFrame::HLine);
    B_Sair = ToolButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), 65, 50, ToolBar1);
    B_Imprime = ToolButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"), 65, 50, ToolBar1);
    ToolBar1->Add(B_Sair);
    ToolBar1->Add(B_Imprime);
    ToolBar1->AddDivider(8);

    Panel4 = new TPanel(ToolBar1);
    Panel4->setFixedSize(543, 50);
    auto* groups = new QHBoxLayout(Panel4);
    groups->setContentsMargins(0, 0, 0, 0);

    auto* paging = Group(Panel2, Label2, QStringLiteral("Paginação"), 155, 2, Panel4);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    SpeedButton3 = new TSpeedButton(QStringLiteral("|<"), Panel2);
    SpeedButton3->SetHint(QStringLiteral("Primeira página"));
    SpeedButton4 = new TSpeedButton(QStringLiteral("<"), Panel2);
    SpeedButton4->SetHint(QStringLiteral("Página anterior"));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->SetAlignment(orvex::controls::TAlignment::taCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    QFont numFont = NumEdit1->font();
    numFont.setBold(true);
    numFont.setPointSize(10);
    NumEdit1->setFont(numFont);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    SpeedButton5 = new TSpeedButton(QStringLiteral(">"), Panel2);
    SpeedButton5->SetHint(QStringLiteral("Próxima página"));
    SpeedButton6 = new TSpeedButton(QStringLiteral(">|"), Panel2);
    SpeedButton6->SetHint(QStringLiteral("Última página"));
    for (TSpeedButton* b : {SpeedButton3, SpeedButton4})
        b->setFixedSize(25, 25), row->addWidget(b);
    row->addWidget(NumEdit1);
    for (TSpeedButton* b : {SpeedButton5, SpeedButton6})
        b->setFixedSize(25, 25), row->addWidget(b);
    paging->addLayout(row);
    groups->addWidget(Panel2);

    auto* zoom = Group(Panel3, Label3, QStringLiteral("Zoom"), 138, 6, Panel4);
    AdrockComboBox1 = new TComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setFixedWidth(124);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    zoom->addWidget(AdrockComboBox1);
    groups->addWidget(Panel3);
    groups->addStretch(1);
    ToolBar1->Add(Panel4);
    main->addWidget(ToolBar1);

    ppViewer1 = new Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    main->addWidget(ppViewer1, 1);

    Panel1 = new TPanel(this);
    Panel1->setFixedHeight(15);
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new TLabel(QStringLiteral("..."), Panel1);
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    status->addWidget(L_Status);
    main->addWidget(Panel1);

    PopupMenu1 = new TPopupMenu(this);
    Imprime1 = PopupMenu1->Add(QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->Add(QStringLiteral("-"));
    Irparapgina1 = PopupMenu1->Add(QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->Add(QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->Add(QStringLiteral("-"));
    Sair1 = PopupMenu1->Add(QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    SetPopupMenu(this, PopupMenu1);

    // The handlers, bound by name as the window's layout lists them.
    NumEdit1->OnEnter = [this](QObject* s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject* s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, k, m); };
    ppViewer1->OnPageChange = [this](QObject* s) { ppViewer1PageChange(s); };
    ppViewer1->OnStatusChange = [this](QObject* s) { ppViewer1StatusChange(s); };
    AdrockComboBox1->OnChange = [this](QObject* s) { AdrockComboBox1Change(s); };
    SpeedButton3->OnClick = [this](QObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](QObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](QObject* s) { SpeedButton6Click(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    Imprime1->OnClick = [this](QObject* s) { Imprime1Click(s); };
    Irparapgina1->OnClick = [this](QObject* s) { Irparapgina1Click(s); };
    Zoom1->OnClick = [this](QObject* s) { Zoom1Click(s); };
    Sair1->OnClick = [this](QObject* s) { Sair1Click(s); };

    // The page field is the first control that takes the focus.
    setTabOrder(NumEdit1, AdrockComboBox1);
}

TF_Preview::~TF_Preview()
{
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::Execute(orvex::report::Report* Report)
{
    ppViewer1->SetReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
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

void TF_Preview::NumEdit1Exit(QObject*)
{
    ppViewer1->GotoPage(int(std::lround(double(NumEdit1->Value()))));
}

void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar* v = ppViewer1->VerticalScrollBar();
    QScrollBar* h = ppViewer1->HorizontalScrollBar();
    const bool ctrl = Shift == Qt::ControlModifier;
    const int bottom = ppViewer1->VertRange() - ppViewer1->PageAreaHeight();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: NumEdit1Exit(Sender); break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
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
    default: break;
    }
}

void TF_Preview::ppViewer1PageChange(QObject*)
{
    NumEdit1->SetValue(ppViewer1->AbsolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject*)
{
    L_Status->SetCaption(ppViewer1->Status());
}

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
