/*
 * Runs small fixed statements on the shared connection, each on a local query object whose
 * destructor ends it even when a call raises. Values travel as bound parameters; the one part of a
 * statement that varies is the column name in InserirClausulaIn, picked from three literals.
 * Database errors pass to the caller, except in LogotipoEmpresa, which turns them into a null
 * result.
 */
#include "data/U_Funcoes.h"

#include "data/U_Datamodule_Library.h"
#include "platform/db/Query.h"

#include <QByteArray>

#include <stdexcept>

using orvex::db::Query;
using orvex::db::Value;
using orvex::db::VarType;

QString NomeEmpresa(double codigo_empresa)
{
    // Zero and negative codes stand for all companies, so there is no row to look up.
    if (codigo_empresa <= 0)
        return QStringLiteral("<Todas>");

    Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.Open();
    // The name is copied out before Close, and an unknown code gives an empty string instead of a
    // read past the end.
    QString nome = q.Eof() ? QString() : q.FieldByName(QStringLiteral("NOME")).AsString();
    q.Close();

    // Only a to z: accented letters stay as stored.
    for (QChar& c : nome)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return nome;
}

// The database itself supplies the company code through GET_EMPRESA, so the logo follows the
// session's company and no code is passed in. No row, a null column and unreadable picture data
// each end in nullptr.
std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        Query q(QString::fromLatin1(DataBaseAlias));
        q.SQL().Add(QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"));
        q.SQL().Add(QStringLiteral(" WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA"));
        q.Open();
        if (q.Eof())
            return nullptr;
        const auto& campo = q.FieldByName(QStringLiteral("LOGOTIPO"));
        if (campo.IsNull())
            return nullptr;
        auto imagem = std::make_unique<QImage>();
        if (!imagem->loadFromData(campo.AsBytes(), "BMP"))
            return nullptr;
        return imagem;
    } catch (...) {
        // The logo is decoration: a database error or a picture that is no
        // bitmap leaves the header without it.
        return nullptr;
    }
}

// A select from DUAL yields one row, so the field is read without an Eof test.
Value EmpresaPadrao()
{
    Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual"));
    q.Open();
    return Value::fromInt32(q.FieldByName(QStringLiteral("EMPRESA")).AsInteger());
}

double DataServidor()
{
    Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QStringLiteral("select SYSDATE Data from DUAL"));
    q.Open();
    // Read while the query is still open, as the field belongs to the current row.
    const double agora = q.FieldByName(QStringLiteral("Data")).AsDateTime();
    q.Close();
    return agora;
}

// Needed before a new list is written under a key already used: InserirClausulaIn adds a row and
// leaves the existing ones, so old values would go on filtering.
void LimparClausulaIn(int Chave)
{
    Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QStringLiteral("DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.ParamByName(QStringLiteral("Chave")).setAsInteger(Chave);
    q.ExecSQL();
}

// The type is examined twice: first to choose the column, then to choose how the value is bound.
// An Integer 5 under key 7 gives "INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE
// , :DADOS )" with 7 and 5 bound as integers.
void InserirClausulaIn(int Chave, const Value& Valor)
{
    Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QStringLiteral("INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , "));
    switch (Valor.type()) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
        q.SQL().Add(QStringLiteral("NUMERO ) "));
        break;
    case VarType::Date:
        q.SQL().Add(QStringLiteral("DATA )"));
        break;
    case VarType::String:
    case VarType::UString:
        q.SQL().Add(QStringLiteral("CARACTER ) "));
        break;
    default:
        throw std::runtime_error("Tipo de dado inválido!");
    }
    q.SQL().Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.ParamByName(QStringLiteral("CHAVE")).setAsInteger(Chave);
    // The value goes in with its own type, as the column's type would read
    // it: the engine converts no text into numbers or dates by the session's
    // national-language settings.
    auto& dados = q.ParamByName(QStringLiteral("DADOS"));
    switch (Valor.type()) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Byte:
        dados.setAsInteger(Valor.toInt());
        break;
    case VarType::Date:
        dados.setAsDateTime(Valor.toDateTime());
        break;
    case VarType::String:
    case VarType::UString:
        dados.setAsString(Valor.toString());
        break;
    // Single, Double and Currency arrive here, since the first switch has already refused the
    // kinds it does not list. A kind added there also needs a case here unless it should be bound
    // as a double.
    default:
        dados.setAsFloat(Valor.toDouble());
        break;
    }
    q.ExecSQL();
}
