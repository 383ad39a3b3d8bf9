/*
 * Brackets one run on a connection with beginRun/endRun and records the session serial the run
 * began on. Each later check then refuses a session that was lost, closed or replaced.
 */
#include "SessionRun.h"

#include "DbConnection.h"
#include "Errors.h"
#include "U_Global_Library.h"

// A null argument falls back to the library's connection. The QPointer member turns null if that
// connection is destroyed during the run.
SessionRun::SessionRun(DbConnection *connection) : connection_(connection ? connection : libraryConnection())
{
    hadConnection_ = connection_ != nullptr;
    if (connection_) {
        connection_->beginRun();
        if (connection_->isOpen())
            session_ = connection_->sessionSerial();
    }
}

SessionRun::~SessionRun()
{
    if (connection_)
        connection_->endRun();
}

void SessionRun::requireSameSession()
{
    if (!connection_) {
        // A run that never had a connection passes; one whose connection was destroyed fails.
        if (hadConnection_)
            throw DatabaseError(QStringLiteral("A conexão com o banco de dados foi fechada durante o relatório."));
        return;
    }
    if (!connection_->runLoss().isEmpty())
        throw DatabaseError(connection_->runLoss());
    if (!connection_->isOpen())
        throw DatabaseError(QStringLiteral("A conexão com o banco de dados foi perdida durante o relatório."));
    // A run begun before any session was open adopts the first serial it sees here.
    if (session_ == 0)
        session_ = connection_->sessionSerial();
    else if (session_ != connection_->sessionSerial())
        throw DatabaseError(QStringLiteral("A sessão do banco de dados mudou durante o relatório; gere-o de novo."));
}

DbConnection *SessionRun::libraryConnection()
{
    return Global_Library ? Global_Library->DBXConnection : nullptr;
}
