/*
 * Fills and empties the four global dialog pointers. Creation goes through the application object,
 * and release through one template that accepts any of the form types. The pointers are usable
 * between the two calls and null again after the second.
 */
#include "lookup/DialogosPesquisa.h"

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/forms/Application.h"

#include <utility>

void CriarDialogosPesquisa(QObject* Owner)
{
    auto& app = orvex::forms::Application();
    F_PesquisaGlobal = app.CreateForm<TF_PesquisaGlobal>(Owner);
    F_PesquisaGlobal2 = app.CreateForm<TF_PesquisaGlobal2>(Owner);
    F_PesquisaGlobal5 = app.CreateForm<TF_PesquisaGlobal5>(Owner);
    F_PesquisaGlobal5Report = app.CreateForm<TF_PesquisaGlobal5Report>(Owner);
}

namespace {
template <class T>
void Liberar(T*& instancia)
{
    // A repeated call finds null here and frees nothing.
    if (T* form = std::exchange(instancia, nullptr))
        form->Free();
}
} // namespace

void LiberarDialogosPesquisa()
{
    Liberar(F_PesquisaGlobal);
    Liberar(F_PesquisaGlobal2);
    Liberar(F_PesquisaGlobal5);
    Liberar(F_PesquisaGlobal5Report);
}
