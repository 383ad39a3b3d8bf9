#pragma once
// The library's global data module: the one database connection every query
// runs on, and the session set-up that prepares each new session (role,
// date settings, current company) before anything else uses it.
#include <QObject>
#include <QString>
#include <optional>

class DbConnection;

class TGlobal_Library : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ePDVOFFLine READ ePDVOFFLine WRITE setEPDVOFFLine)
public:
    explicit TGlobal_Library(QObject *owner = nullptr);
    ~TGlobal_Library() override;

    // Connection name "OracleConnection"; the library's database connection.
    DbConnection *DBXConnection = nullptr;
    // Second connection of the offline point-of-sale feature; never opened.
    DbConnection *SQLconectionThreads = nullptr;

    bool ePDVOFFLine() const { return FePDVOFFLine; }
    void setEPDVOFFLine(bool value) { FePDVOFFLine = value; }

    void FormCreate();
    // Session set-up, run by a connection right after it connects.
    void DBXConnectionAfterConnect(DbConnection &connection);
    // Parameter logic that would run before SQLconectionThreads connects.
    void SQLconectionThreadsBeforeConnect();
    void SQLconectionThreadsAfterConnect(); // bound to no connection event

    // Makes codigo_empresa the session's current company, and the company
    // every later session starts with (a session that was lost and opened
    // again keeps it), until forgetCompany() or a change of "DEFAULT
    // COMPANY". A value that is not a finite number is refused
    // (ConvertError) before any statement.
    void SetEmpresa(double codigo_empresa);
    // New sessions start with "DEFAULT COMPANY" again (a new connection text).
    void forgetCompany() { company_.reset(); }
    // Appends msg to the daily log LogPDV/<Nome or Notificacoes_>yyMMdd.txt
    // (logFolder()). Throws R08Error on an input/output error.
    void SaveLog(const QString &msg, const QString &Nome = QString());

    // Folder and file SaveLog writes to today (for tests and support).
    static QString logFolder();
    // LogPDV/ in programFolder when it can be made and written there (an
    // ERP in a folder of its own); else, as for a program installed in
    // /usr/bin, where the log would be lost, $XDG_STATE_HOME/r08/LogPDV/
    // (~/.local/state/r08/LogPDV/ by default). Makes the first folder.
    static QString logFolderFor(const QString &programFolder);
    static QString logFileName(const QString &Nome);

    // "DEFAULT COMPANY" text as a number with the user's locale; 0 when
    // empty or not numeric.
    static double companyFromText(const QString &text);

private:
    void runSessionSetUp(DbConnection &connection);
    bool FePDVOFFLine = false;
    // The last SetEmpresa's company, and the DEFAULT COMPANY it was set under.
    struct ChosenCompany {
        double code = 0;
        QString underDefault;
    };
    std::optional<ChosenCompany> company_;
};

extern TGlobal_Library *Global_Library;
