/*
 * Holds the library's two database connections and the global Global_Library pointer, and runs the
 * session set-up (role, NLS parameters, company) on a connection. DBXConnection reads the timeout
 * settings before each connect and runs the set-up after it. SQLconectionThreads takes
 * DBXConnection's parameters, or fixed offline ones, before it connects. SetEmpresa's choice is
 * kept together with the default company it was made under, so later set-ups of DBXConnection
 * reuse it until that default changes. The file also writes daily log files beside the program or
 * in the XDG state folder.
 */
#include "U_Global_Library.h"

#include "DbConnection.h"
#include "Errors.h"
#include "Formats.h"
#include "Settings.h"
#include "SqlQuery.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>
#include <QStringEncoder>
#include <cmath>

// The destructor resets it only when it points at the object being destroyed.
TGlobal_Library *Global_Library = nullptr;

TGlobal_Library::TGlobal_Library(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Global_Library"));
    // Both connections are children of this QObject and are deleted with it, so the lambdas
    // capturing this do not outlive it.
    DBXConnection = new DbConnection(QStringLiteral("OracleConnection"), this);
    DBXConnection->setObjectName(QStringLiteral("DBXConnection"));
    DBXConnection->afterConnect = [this](DbConnection &c) { DBXConnectionAfterConnect(c); };
    // The timeout settings are read again at every connection.
    DBXConnection->beforeConnect = [](DbConnection &c) { c.setTimeouts(Settings::timeouts()); };

    SQLconectionThreads = new DbConnection(QStringLiteral("OracleConnection"), this);
    SQLconectionThreads->setObjectName(QStringLiteral("SQLconectionThreads"));
    SQLconectionThreads->beforeConnect = [this](DbConnection &) { SQLconectionThreadsBeforeConnect(); };
    // No after-connect binding: SQLconectionThreadsAfterConnect is unbound.
    FormCreate();
}

TGlobal_Library::~TGlobal_Library()
{
    if (DBXConnection)
        DBXConnection->close();
    if (SQLconectionThreads)
        SQLconectionThreads->close();
    if (Global_Library == this)
        Global_Library = nullptr;
}

void TGlobal_Library::FormCreate()
{
    SQLconectionThreads->close();
}

double TGlobal_Library::companyFromText(const QString &text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Read in the system locale, so under one with a decimal comma "1,5" gives 1.5; unreadable
    // text gives 0.
    const double value = QLocale::system().toDouble(text, &ok);
    // "inf" and "nan" read as numbers, but no company has such a code.
    return ok && std::isfinite(value) ? value : 0;
}

void TGlobal_Library::runSessionSetUp(DbConnection &connection)
{
    // In offline mode no set-up statement runs at all.
    if (FePDVOFFLine)
        return;
    // One query for the three statements. The login user is a NOINHERIT
    // member of zovek_user, so the role needs no password here; the role
    // password setting is kept for databases that ask for one.
    SqlQuery query(&connection);
    query.setSqlText(QStringLiteral("SET ROLE zovek_user"));
    query.execute();
    query.setSqlText(QStringLiteral("SELECT zovek.set_nls_parameters()"));
    query.execute();
    query.setSqlText(QStringLiteral("SELECT pkg_zovek.set_empresa(:empresa)"));
    const QString defaultCompany = connection.param(QStringLiteral("DEFAULT COMPANY"));
    // For example, SetEmpresa(3) made while the default was "1"; once the default reads "2" the
    // choice is dropped and 2 is used.
    if (company_ && company_->underDefault != defaultCompany)
        company_.reset(); // the connection's own company changed since
    // Only DBXConnection uses the chosen company; any other connection uses its own default.
    const double company = &connection == DBXConnection && company_ ? company_->code : companyFromText(defaultCompany);
    // A double binds through the number formatting, so 3.0 goes out as "3".
    query.setParam(QStringLiteral("empresa"), company);
    query.execute();
}

void TGlobal_Library::DBXConnectionAfterConnect(DbConnection &connection)
{
    runSessionSetUp(connection);
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect()
{
    // Online, every parameter is copied from DBXConnection; offline, the same database and default
    // company but the fixed offline user and the password from the settings.
    if (!FePDVOFFLine) {
        SQLconectionThreads->copyParamsFrom(*DBXConnection);
    } else {
        SQLconectionThreads->setParam(QStringLiteral("DriverName"), QStringLiteral("Oracle (Core Lab)"));
        SQLconectionThreads->setParam(QStringLiteral("ConnectionName"), QStringLiteral("Oracle (Core Lab)"));
        SQLconectionThreads->setParam(QStringLiteral("LibraryName"), QStringLiteral("dbexpoda.dll"));
        SQLconectionThreads->setParam(QStringLiteral("GetDriverFunc"), QStringLiteral("getSQLDriverORA"));
        SQLconectionThreads->setDatabase(DBXConnection->databaseText());
        SQLconectionThreads->setUserName(QStringLiteral("ZOVEK$PDV"));
        SQLconectionThreads->setPassword(Settings::offlinePassword());
        SQLconectionThreads->setParam(QStringLiteral("DEFAULT COMPANY"),
                                      DBXConnection->param(QStringLiteral("DEFAULT COMPANY")));
    }
    // Set after either branch, so it overrides any value copied from DBXConnection.
    SQLconectionThreads->setParam(QStringLiteral("EnableBCD"), QStringLiteral("False"));
}

void TGlobal_Library::SQLconectionThreadsAfterConnect()
{
    runSessionSetUp(*SQLconectionThreads);
}

void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    // NaN or infinity is refused before any statement runs.
    if (!std::isfinite(codigo_empresa))
        throw ConvertError(QStringLiteral("Código de empresa inválido: o valor não é um número finito."));
    SqlQuery query(DBXConnection);
    query.setSqlText(QStringLiteral("SELECT pkg_zovek.set_empresa(:empresa)"));
    query.setParam(QStringLiteral("empresa"), codigo_empresa);
    query.execute();
    // Remembered only after the statement succeeded; a throwing execute leaves the earlier choice
    // in place.
    company_ = ChosenCompany{codigo_empresa, DBXConnection->param(QStringLiteral("DEFAULT COMPANY"))};
}

QString TGlobal_Library::logFolder()
{
    // The folder of the running program (the host's executable, not this library).
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // canonicalFilePath resolves the link and is empty when /proc/self/exe cannot be read, in
    // which case the current folder stands in for the program's folder.
    return logFolderFor(exe.canonicalFilePath().isEmpty() ? QDir::currentPath()
                                                          : QFileInfo(exe.canonicalFilePath()).absolutePath());
}

QString TGlobal_Library::logFolderFor(const QString &programFolder)
{
    QString beside = programFolder;
    if (!beside.endsWith(QLatin1Char('/')))
        beside += QLatin1Char('/');
    beside += QStringLiteral("LogPDV/");
    // The folder beside the program is used only when it can be made and written to.
    if (QDir().mkpath(beside) && QFileInfo(beside).isWritable())
        return beside;
    // The XDG rule: a relative XDG_STATE_HOME is ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or relative value falls back to ~/.local/state, giving ~/.local/state/r08/LogPDV/.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QStringLiteral("/r08/LogPDV/");
}

QString TGlobal_Library::logFileName(const QString &Nome)
{
    // The name, or "Notificacoes_" when empty, followed by the year's last two digits, month and
    // day: one file per name per day.
    return (Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome)
           + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt");
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    const QString folder = logFolder();
    const QString path = folder + logFileName(Nome);
    if (!QDir().mkpath(folder))
        return; // a folder that cannot be created is skipped silently

    QString text;
    const QString crlf = QStringLiteral("\r\n");
    // "INICIO" is tested first, so a message holding both words gets a single line break; neither
    // kind is stamped.
    if (msg.contains(QLatin1String("INICIO"))) {
        text = msg + crlf;
    } else if (msg.contains(QLatin1String("FIM"))) {
        text = msg + crlf + crlf;
    } else {
        const QString d = QString(LocaleDateSeparator());
        const QString t = QString(LocaleTimeSeparator());
        // The locale's separators are quoted into the pattern, so with '/' and ':' it reads
        // dd/MM/yyyy HH:mm:ss.
        const QString stamp = QDateTime::currentDateTime().toString(
            QStringLiteral("dd'%1'MM'%1'yyyy HH'%2'mm'%2'ss").arg(d, t));
        text = stamp + QStringLiteral(" - ") + msg + crlf;
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw R08Error(QStringLiteral("Cannot open log file %1: %2").arg(path, file.errorString()));
    // Encoded in the system's locale encoding, which need not be UTF-8.
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    // A short write is treated as a failure.
    if (file.write(bytes) != bytes.size())
        throw R08Error(QStringLiteral("Cannot write log file %1: %2").arg(path, file.errorString()));
    if (!file.flush())
        throw R08Error(QStringLiteral("Cannot write log file %1: %2").arg(path, file.errorString()));
    file.close();
}
