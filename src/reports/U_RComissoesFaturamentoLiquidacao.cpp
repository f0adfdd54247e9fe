#include "reports/U_RComissoesFaturamentoLiquidacao.h"

#include "data/Clock.h"
#include "data/U_Funcoes.h"
#include "platform/forms/Dialogs.h"

#include <QPointer>

TF_RComissoesFaturamentoLiquidacao* F_RComissoesFaturamentoLiquidacao = nullptr;

TF_RComissoesFaturamentoLiquidacao::TF_RComissoesFaturamentoLiquidacao(QObject* Owner)
    : TForm(Owner)
{
    setObjectName(QStringLiteral("F_RComissoesFaturamentoLiquidacao"));
    SetCaption(QStringLiteral("VEN111 - Relatório Análise Comissões Faturamento x Liquidação"));
    setFixedSize(652, 234);
}

TF_RComissoesFaturamentoLiquidacao::~TF_RComissoesFaturamentoLiquidacao()
{
    if (F_RComissoesFaturamentoLiquidacao == this)
        F_RComissoesFaturamentoLiquidacao = nullptr;
}

void TF_RComissoesFaturamentoLiquidacao::Exibir(bool Modal)
{
    const double servidor = DataServidor();
    const double local = orvex::data::LocalNow();

    if (!Modal) {
        Show();
        return;
    }

    // Freed on every path once shown or refused, also when showing fails.
    struct Liberar {
        QPointer<TF_RComissoesFaturamentoLiquidacao> janela;
        ~Liberar()
        {
            if (janela)
                janela->Free();
        }
    } liberar{this};

    if (orvex::data::ClocksTooFarApart(servidor, local))
        orvex::forms::ShowWarning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    else
        ShowModal();
}
