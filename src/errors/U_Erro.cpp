/*
 * Shows an exception to the user in a modal window, with a friendly text in the memo and the
 * technical text kept in sMensagemTecnica for the copy command. Translate picks the route from the
 * exception: accounting inconsistencies get a listing window of their own, user-facing errors
 * appear as written, and other messages are reworded by the database. When that rewording fails,
 * ShowUntranslated can present the raw message together with the failure. The routes that use this
 * window set both texts before Exibir.
 */
#include "errors/U_Erro.h"

#include "data/U_Datamodule_Library.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/UserFacingError.h"

#include <QPointer>
#include <QRegularExpression>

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

void TF_Erro::Declare(orvex::forms::TFormDeclaration& D)
{
    TForm::Declare(D);
    D.Resource(QStringLiteral("TF_Erro"));
    ORVEX_HANDLER(D, SpeedButton1Click);
    ORVEX_HANDLER(D, Copiarinformaestcnicas1Click);
    ORVEX_MEMBER(D, Image1);
    ORVEX_MEMBER(D, SpeedButton1);
    ORVEX_MEMBER(D, Image2);
    ORVEX_MEMBER(D, Memo1);
    ORVEX_MEMBER(D, PopupMenu1);
    ORVEX_MEMBER(D, Copiarinformaestcnicas1);
    ORVEX_MEMBER(D, Fechar1);
}

// Clears the global only if it points to this instance, so freeing another one leaves it valid.
TF_Erro::~TF_Erro()
{
    if (F_Erro == this)
        F_Erro = nullptr;
}

void TF_Erro::SpeedButton1Click(QObject*) { SetModalResult(orvex::forms::mrOk); }

// The accounting test comes first, so even a UserFacingError goes that way when its text contains
// "CTB_ONLINE". The match is case-sensitive.
void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E)
{
    const QString mensagem = QString::fromUtf8(E.what());
    if (mensagem.contains(QLatin1String("CTB_ONLINE"), Qt::CaseSensitive))
        TranslateAccounting();
    else if (dynamic_cast<const orvex::forms::UserFacingError*>(&E))
        ShowAsWritten(mensagem);
    else
        TranslateMessage(mensagem);
}

void TF_Erro::ShowAsWritten(const QString& Mensagem)
{
    sMensagemTecnica = Mensagem;
    SetMemoText(Mensagem);
    Exibir();
}

// An error from the query leaves before Exibir, so the window stays closed and the caller can
// still turn to ShowUntranslated. The inner block frees the query before the modal window opens,
// so it is not held while the user reads.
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

// Works in three steps: the database records the inconsistencies, a window lists them if there are
// any, and the records are cleared. If the first block fails, nothing is listed or cleared.
void TF_Erro::TranslateAccounting()
{
    ExecutarBloco({QStringLiteral("BEGIN"),
                   QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"),
                   QStringLiteral("END;")});

    // Becomes null by itself if the window is destroyed while it is up, so the cleanup does not
    // release a dead object.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> janela;
    // Runs after the listing, however it ended; its own failure wins.
    auto limpar = [&janela] {
        // Released ahead of the database block, whose failure would otherwise leave the window
        // behind.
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
    // Stands outside the try, so that a failing cleanup is not caught above and run a second time.
    limpar();
}

void TF_Erro::SetMemoText(const QString& Text)
{
    // One memo line per line of the text, whatever its line ends.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    // "\r\n" is tried before its single characters; "a\r\nb" thus gives two lines, not three with
    // an empty one between.
    Memo1->SetText(Text.split(quebra).join(QLatin1Char('\n')));
}

// Needs no database: the memo gets the original message, and the technical text adds why the
// translation failed. The visibility check precedes any change, so a window already up keeps its
// texts.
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
    // The message holds the focus while the window is up.
    SetActiveControl(Memo1);
    ShowModal();
}

// The memo's line ends go back to "\r\n" for the clipboard, while the technical text is copied as
// stored. Each entry is closed with a line end, so the empty one becomes a blank line between the
// two parts.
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
