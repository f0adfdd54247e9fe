#include "data/U_Datamodule_Library.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/format/Format.h"
#include "platform/forms/Application.h"
#include "platform/settings/Installation.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

TDataModule_Library* DataModule_Library = nullptr;

namespace {

// The design-time parameters of Database1: the driver's settings, with
// placeholders where the installation supplies the server and the login.
// DBSync replaces the whole list with the host's session parameters.
QStringList ParametrosProjeto()
{
    return {
        QStringLiteral("SERVER NAME="),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME="),
        QStringLiteral("PASSWORD="),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

// The role password as an Oracle quoted name; a password that a quoted
// name cannot hold is refused rather than allowed to change the statement.
QString SenhaComoNome(const QString& senha)
{
    for (const QChar c : senha)
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            throw std::runtime_error(
                "A senha do papel ORVEX_USER configurada na instalação contém caracteres não permitidos.");
    return QLatin1Char('"') + senha + QLatin1Char('"');
}

} // namespace

QString SenhaPapelOrvexUser()
{
    if (const std::optional<QString> senha = orvex::settings::RolePassword())
        return *senha;
    throw std::runtime_error("A senha do papel ORVEX_USER não está configurada nesta instalação "
                             "(variável ORVEX_ROLE_PASSWORD ou chave roles/ORVEX_USER do arquivo "
                             "indicado por ORVEX_HOST_SETTINGS).");
}

TDataModule_Library::TDataModule_Library(QObject* Owner, const QString& HostFolder)
    : Database1(QString::fromLatin1(DataBaseAlias))
    , m_hostFolder(HostFolder)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.setParams(ParametrosProjeto());
    Database1.AfterConnect = [this](orvex::db::Database& Sender) { Database1AfterConnect(Sender); };
    if (Owner == &orvex::forms::Application())
        orvex::forms::Application().InsertComponent(this);
    else if (Owner)
        setParent(Owner);
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library()
{
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
    // An adopted host connection is only let go of, never closed.
    Database1.Close();
    ConexaoHost.reset();
}

QString TDataModule_Library::HostExecutableFolder()
{
    // The running program, also when the module lives in a library that a
    // host loaded before creating any application object.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QDir::currentPath();
}

void TDataModule_Library::DataModuleCreate(QObject* /*Sender*/)
{
    const QString arquivo = QDir(m_hostFolder).filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(arquivo))
        return; // the grid pack keeps its built-in texts
    cxLocalizer.LoadFromFile(arquivo);
    // The second language of the file, or the only one.
    cxLocalizer.SetLanguageIndex(std::min(1, cxLocalizer.LanguageCount() - 1));
    cxLocalizer.SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(orvex::db::Database& /*Sender*/)
{
    orvex::db::Query q(QString::fromLatin1(DataBaseAlias));

    q.SQL().Add(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + SenhaComoNome(SenhaPapelOrvexUser()));
    q.ExecSQL();

    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    q.ExecSQL();

    // "DEFAULT COMPANY" in the process's number format; absent or not a
    // number (NaN and infinity included) gives company 1.
    QString texto = Database1.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed();
    texto.replace(orvex::format::ProcessSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double empresa = texto.toDouble(&ok);
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(ok && std::isfinite(empresa) ? empresa : 1.0);
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    orvex::db::Query q(QString::fromLatin1(DataBaseAlias));
    q.SQL().Add(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.ExecSQL();
}
