#pragma once
// VEN111 - the commission analysis window: invoiced against settled per
// sales team, agent, commission rate and price table.

#include "platform/forms/Form.h"


class TF_RComissoesFaturamentoLiquidacao : public orvex::forms::TForm {
    Q_OBJECT
public:
    explicit TF_RComissoesFaturamentoLiquidacao(QObject* Owner);
    ~TF_RComissoesFaturamentoLiquidacao() override;

    // Shows a freshly created window. Modeless: shown at once, and the
    // window lives on after the call. Modal: refused with a warning when
    // the server's clock and the local clock are more than 3 hours apart,
    // otherwise shown until the user closes it; either way the window is
    // freed before the call returns. The server's clock is read in both
    // modes; its errors reach the caller before anything is shown.
    void Exibir(bool Modal);
};

// The newest window opened by the entry point; cleared when it is freed.
// (A plain pointer: it is read while the library is being unloaded.)
extern TF_RComissoesFaturamentoLiquidacao* F_RComissoesFaturamentoLiquidacao;
