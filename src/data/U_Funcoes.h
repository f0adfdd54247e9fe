#pragma once
// The small database routines that many windows need: the session's
// current company with its name and logo, the server's clock, and the
// scratch table ORVEX.CLAUSULA_IN through which a window hands a list of
// filter values to its SQL (delete by key, then one insert per value).
//
// Each routine runs its statement on a query object of its own on the
// alias "Data_Base", freed on every path.

#include "platform/db/Value.h"

#include <QImage>
#include <QString>

#include <memory>

// The company's name with a to z in capitals ("<Todas>" for a code of 0 or
// less, without touching the database; empty when no company has the code).
QString NomeEmpresa(double codigo_empresa);

// The current company's logo as a new image owned by the caller; nullptr
// when the company has none, when it is not a readable BMP picture, or on
// any error on the way. Never raises.
std::unique_ptr<QImage> LogotipoEmpresa();

// The session's current company code, as a 32-bit integer value.
orvex::db::Value EmpresaPadrao();

// The server's current date and time (a day count).
double DataServidor();

// Removes the rows of key Chave from ORVEX.CLAUSULA_IN.
void LimparClausulaIn(int Chave);

// Writes Valor under key Chave, with its own type, into the column its kind
// selects: NUMERO for the 16/32-bit integers, floats, currency and bytes;
// DATA for a date-time; CARACTER for 8-bit and UTF-16 text. Any other kind raises
// "Tipo de dado inválido!" before the database is touched.
void InserirClausulaIn(int Chave, const orvex::db::Value& Valor);
