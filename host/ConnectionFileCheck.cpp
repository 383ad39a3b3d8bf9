// r08's checks of a connection file's text (r08-host leaves them to the
// plug-in, which says the same through DBSyncXE).
#include "ConnectionFile.h"

#include "ConnectionText.h"
#include "DbConnection.h"

#include <QLocale>
#include <cmath>

QString ConnectionFile::check(const QString &path, const QByteArray &bytes, ConnectionText &text)
{
    text = ConnectionText(QString::fromLocal8Bit(bytes));
    // The connection refuses these too; here they are bad input, found
    // early. Blanks alone count as empty.
    for (const QString &name : {QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"), QStringLiteral("PASSWORD")})
        if (text.value(name).trimmed().isEmpty())
            return QStringLiteral("O arquivo de conexão '%1' não tem %2.").arg(path, name);
    const QString serverProblem = DbConnection::serverNameProblem(text.value(QStringLiteral("SERVER NAME")));
    if (!serverProblem.isEmpty())
        return QStringLiteral("Arquivo de conexão '%1': %2").arg(path, serverProblem);
    // The session would take a company that is not a number for 0; here it
    // is a mistake in the file.
    const QString company = text.value(QStringLiteral("DEFAULT COMPANY"));
    bool companyOk = true;
    const double code = QLocale::system().toDouble(company, &companyOk);
    if (!company.isEmpty() && (!companyOk || !std::isfinite(code)))
        return QStringLiteral("O arquivo de conexão '%1' tem DEFAULT COMPANY inválido: não é o código de uma "
                              "empresa.")
            .arg(path);
    return {};
}
