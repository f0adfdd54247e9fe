#pragma once
// The library's four lookup dialogs, created hidden when the library loads
// and freed by LibExit.

class QObject;

// Creates F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5 and
// F_PesquisaGlobal5Report, in that order, owned by Owner.
void CriarDialogosPesquisa(QObject* Owner);
// Frees them in the same order, each global reference cleared first.
void LiberarDialogosPesquisa();
