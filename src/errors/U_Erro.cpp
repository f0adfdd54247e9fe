#include "errors/U_Erro.h"

#include "data/U_Datamodule_Library.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Clipboard.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScreen>

using orvex::db::Query;
using orvex::forms::Application;

TF_Erro* F_Erro = nullptr;

namespace {

QString Alias() { return QString::fromLatin1(DataBaseAlias); }

// Runs one anonymous block on a query of its own, freed on every path.
void ExecutarBloco(const QStringList& Partes)
{
    Query q(Alias());
    q.SQL().Clear();
    q.SQL().Add(Partes.join(QString()));
    q.ExecSQL();
}

} // namespace

TF_Erro::TF_Erro(QObject* Owner)
    : TForm(Owner)
{
    setObjectName(QStringLiteral("F_Erro"));
    SetCaption(QStringLiteral("Mensagem"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setPixelSize(11);
    setFont(base);

    Image1 = new orvex::forms::TLabel({}, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/errors/erro_fundo.png")));

    Image2 = new orvex::forms::TLabel({}, this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setPixmap(QPixmap(QStringLiteral(":/errors/erro_alerta.png")));

    Memo1 = new orvex::forms::TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    Memo1->SetText(QString());

    SpeedButton1 = new orvex::forms::TSpeedButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = base;
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    SpeedButton1->setPalette(bp);
    SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };

    PopupMenu1 = new orvex::forms::TPopupMenu(this);
    Copiarinformaestcnicas1 = PopupMenu1->Add(QStringLiteral("Copiar informações técnicas"), {},
        [this](QObject* s) { Copiarinformaestcnicas1Click(s); });
    Fechar1 = PopupMenu1->Add(QStringLiteral("Fechar"), QKeySequence(Qt::Key_Return),
        [this](QObject* s) { SpeedButton1Click(s); });
    orvex::forms::SetPopupMenu(Memo1, PopupMenu1);
}

TF_Erro::~TF_Erro()
{
    if (F_Erro == this)
        F_Erro = nullptr;
}

void TF_Erro::SpeedButton1Click(QObject*) { SetModalResult(orvex::forms::mrOk); }

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E)
{
    const QString mensagem = QString::fromUtf8(E.what());
    if (mensagem.contains(QLatin1String("CTB_ONLINE"), Qt::CaseSensitive))
        TranslateAccounting();
    else
        TranslateMessage(mensagem);
}

void TF_Erro::TranslateMessage(const QString& Mensagem)
{
    sMensagemTecnica = Mensagem;
    {
        Query q(Alias());
        q.SQL().Add(QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.ParamByName(QStringLiteral("1")).setAsString(Mensagem);
        q.Open();
        SetMemoText(q.FieldByName(QStringLiteral("mensagem")).AsString());
    }
    Exibir();
}

void TF_Erro::TranslateAccounting()
{
    ExecutarBloco({QStringLiteral("BEGIN"),
        QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"), QStringLiteral("END;")});

    QPointer<TF_ProcessarContabilizacaoInconsistencia> janela;
    // Runs after the listing, however it ended; its own failure wins.
    auto limpar = [&janela] {
        if (janela)
            janela->Release();
        ExecutarBloco({QStringLiteral("BEGIN"),
            QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"),
            QStringLiteral("  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;"), QStringLiteral("END;")});
    };
    try {
        F_ProcessarContabilizacaoInconsistencia =
            Application().CreateForm<TF_ProcessarContabilizacaoInconsistencia>(&Application());
        janela = F_ProcessarContabilizacaoInconsistencia;
        janela->Q_Inconsistencia.Close();
        janela->Q_Inconsistencia.Open();
        if (!janela->Q_Inconsistencia.IsEmpty())
            janela->ShowModal();
    } catch (...) {
        limpar();
        throw;
    }
    limpar();
}

void TF_Erro::SetMemoText(const QString& Text)
{
    // One memo line per line of the text, whatever its line ends.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    Memo1->SetText(Text.split(quebra).join(QLatin1Char('\n')));
}

void TF_Erro::ShowUntranslated(const std::exception& E, const std::exception& Failure)
{
    if (isVisible())
        throw std::logic_error("the error window is already shown");
    const QString mensagem = QString::fromUtf8(E.what());
    SetMemoText(mensagem);
    sMensagemTecnica = mensagem + QStringLiteral("\r\n\r\n****** Falha ao obter a mensagem ******\r\n")
        + QString::fromUtf8(Failure.what());
    Exibir();
}

void TF_Erro::Exibir()
{
    // Centred on the screen, the message holding the focus.
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    SetActiveControl(Memo1);
    ShowModal();
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject*)
{
    const QStringList linhas{QStringLiteral("****** Mensagem Exibida ******"),
        Memo1->Text().split(QLatin1Char('\n')).join(QStringLiteral("\r\n")), QString(),
        QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString texto;
    for (const QString& linha : linhas)
        texto += linha + QStringLiteral("\r\n");
    orvex::forms::SetClipboardText(texto);
}
