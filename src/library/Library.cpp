#include "library/Library.h"

#include "data/U_Datamodule_Library.h"
#include "errors/U_Erro.h"
#include "lookup/DialogosPesquisa.h"
#include "platform/db/Connection.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/format/Format.h"
#include "platform/forms/Application.h"
#include "platform/forms/QtLanguage.h"
#include "platform/grid/GridPack.h"
#include "reports/U_RComissoesFaturamentoLiquidacao.h"
#include "resources/Resources.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace orvex::library {

namespace {

// Why the load-time set-up failed; the entry points raise it.
std::string& ErroCarga()
{
    static std::string erro;
    return erro;
}

void ExigirCarga()
{
    if (!ErroCarga().empty())
        throw std::runtime_error("A biblioteca VEN111 não foi iniciada: " + ErroCarga());
    if (!DataModule_Library)
        throw std::logic_error("A biblioteca VEN111 já foi encerrada (LibExit); carregue-a novamente.");
}

// The application's exception event is F_Erro.Translate. Should it fail
// itself (the message lookup on a lost connection), F_Erro shows the
// error's own text instead; with F_Erro gone, the platform's error box.
void Traduzir(QObject* Sender, const std::exception& E)
{
    if (!F_Erro)
        throw std::logic_error("F_Erro não existe");
    F_Erro->Translate(Sender, E);
}

void TraducaoFalhou(QObject* /*Sender*/, const std::exception& E, const std::exception& Falha)
{
    if (!F_Erro)
        throw std::logic_error("F_Erro não existe");
    F_Erro->ShowUntranslated(E, Falha);
}

// "LANGUAGE" as a language number: absent, empty, not an integer or not
// one of the dispatcher's languages gives 1.
// The locale of a language of the dispatcher.
QLocale LocaleDoIdioma(int Idioma)
{
    switch (Idioma) {
    case orvex::lang::Spanish:
        return QLocale(QLocale::Spanish);
    case orvex::lang::English:
        return QLocale(QLocale::English);
    default:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

int IdiomaDosParametros(const orvex::db::Database& db)
{
    bool ok = false;
    const int idioma = db.paramValue(QStringLiteral("LANGUAGE")).toInt(&ok);
    if (!ok || idioma < orvex::lang::Portuguese || idioma > orvex::lang::LanguageCount)
        return orvex::lang::Portuguese;
    return idioma;
}

// The library's own connection on the host's handle H, after checking that
// H is a handle this library knows. Reads H's fields only once its size
// says they are there.
std::unique_ptr<orvex::db::Connection> AdotarConexao(const OrvexDbHandle* H)
{
    if (!H)
        throw std::invalid_argument("DBSync: o host não passou a descrição da conexão.");
    std::uint32_t tamanho = 0;
    std::memcpy(&tamanho, H, sizeof tamanho);
    if (tamanho != sizeof(OrvexDbHandle))
        throw std::invalid_argument("DBSync: descrição de conexão de tamanho " + std::to_string(tamanho)
                                    + " desconhecida (esta biblioteca conhece " + std::to_string(sizeof(OrvexDbHandle))
                                    + ").");
    if (H->version != ORVEX_DB_HANDLE_VERSION)
        throw std::invalid_argument("DBSync: versão " + std::to_string(H->version)
                                    + " da descrição de conexão desconhecida (esta biblioteca conhece a versão "
                                    + std::to_string(ORVEX_DB_HANDLE_VERSION) + ").");
    const orvex::db::Engine* engine = orvex::db::FindEngine(H->driver);
    if (!engine)
        throw std::invalid_argument("DBSync: driver de banco de dados " + std::to_string(H->driver) + " desconhecido.");
    if (!H->native)
        throw std::invalid_argument("DBSync: a conexão do host não está aberta.");
    std::unique_ptr<orvex::db::Connection> conexao;
    try {
        conexao = orvex::db::Connection::adopt(*engine, H->native);
    } catch (const orvex::db::DatabaseError& e) {
        // A connection that failed or was closed, that talks another
        // encoding than UTF-8, or whose database lacks the engine's runtime.
        throw std::invalid_argument(std::string("DBSync: a conexão ") + engine->name
                                    + " do host não pode ser usada: " + e.message().toStdString());
    }
    if (H->dialect)
        conexao->registerDialect(QString::fromUtf8(H->dialect));
    return conexao;
}

} // namespace

void CarregarBiblioteca() noexcept
{
    try {
        ErroCarga().clear();
        orvex::resources::Initialize(); // the windows below are built from them
        orvex::grid::InitializeGridPack();
        CriarDialogosPesquisa(&orvex::forms::Application());
        F_Erro = orvex::forms::Application().CreateForm<TF_Erro>(&orvex::forms::Application());
        DataModule_Library = new TDataModule_Library(&orvex::forms::Application());
        orvex::format::ProcessSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    } catch (const std::exception& e) {
        ErroCarga() = e.what();
    } catch (...) {
        ErroCarga() = "erro desconhecido";
    }
}

void DescarregarBiblioteca() noexcept
{
    try {
        delete DataModule_Library; // lets go of the host's connection
        // Windows still open (modeless ones) go with the application object.
        orvex::forms::DestroyApplication();
    } catch (...) {
        // Nothing can be reported while the library is being unloaded.
    }
}

void DBSync(const OrvexDbHandle* H)
{
    ExigirCarga();
    std::unique_ptr<orvex::db::Connection> conexao = AdotarConexao(H);

    auto& app = orvex::forms::Application();
    app.Handle();
    app.OnException = &Traduzir;
    app.OnExceptionEventFailed = &TraducaoFalhou;

    orvex::db::Database& db = DataModule_Library->Database1;
    db.CloseDataSets();
    db.Close();
    DataModule_Library->ConexaoHost = std::move(conexao); // frees the previous one
    orvex::db::Connection* host = DataModule_Library->ConexaoHost.get();
    db.SetHandle(host);
    const QString parametros = LerParametrosSessao();
    db.SetHandle(nullptr);
    db.setParams(parametros.isEmpty() ? QStringList() : parametros.split(QStringLiteral("\r\n")));
    db.SetHandle(host);

    const int idioma = IdiomaDosParametros(db);
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(idioma);
    // Qt's own dialogs (file, overwrite question, print) in that language.
    orvex::forms::UseQtLanguage(LocaleDoIdioma(idioma));
}

QString LerParametrosSessao()
{
    const QString alias = QString::fromLatin1(DataBaseAlias);
    QStringList linhas;
    QString recusado; // the first parameter whose name or value holds a line break
    {
        orvex::db::Query q(alias);
        q.SQL().Add(QStringLiteral("select * from orvex.orvex_session where name like '*BDE*%' order by n_value"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QString nome = q.FieldByName(QStringLiteral("NAME")).AsString();
            nome.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
            const QString linha = nome + QLatin1Char('=') + q.FieldByName(QStringLiteral("C_VALUE")).AsString();
            // One row is one parameter line: a line break would add lines
            // (parameters) of its own.
            if (recusado.isNull() && (linha.contains(QLatin1Char('\r')) || linha.contains(QLatin1Char('\n'))))
                recusado = nome;
            linhas << linha;
        }
    }
    orvex::db::Query apagar(alias);
    apagar.SQL().Add(QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'"));
    apagar.ExecSQL();
    if (!recusado.isNull()) {
        recusado.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        throw std::invalid_argument(QStringLiteral("DBSync: o parâmetro \"%1\" da passagem de sessão contém uma quebra "
                                                   "de linha (CR ou LF); os parâmetros foram recusados.")
                                        .arg(recusado)
                                        .toStdString());
    }
    return linhas.join(QStringLiteral("\r\n"));
}

void Ex_F_RComissoesFaturamentoLiquidacao(bool Modal)
{
    ExigirCarga();
    auto& app = orvex::forms::Application();
    F_RComissoesFaturamentoLiquidacao = app.CreateForm<TF_RComissoesFaturamentoLiquidacao>();
    F_RComissoesFaturamentoLiquidacao->Exibir(Modal);
}

void LibExit()
{
    LiberarDialogosPesquisa();
    if (TF_Erro* erro = F_Erro) {
        F_Erro = nullptr;
        erro->Free();
    }
    // The module lets go of the host's connection.
    delete DataModule_Library;
    orvex::forms::UseQtLanguage(QLocale(QLocale::English));
    orvex::grid::FinalizeGridPack();
}

} // namespace orvex::library
