#include "Settings.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads key from the settings file when the file is private to its owner.
QString fileValue(const QString &key)
{
    const QString path = Settings::settingsFilePath();
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return {};
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        qWarning("r08: settings file %s ignored: it must belong to you and be readable by you only (chmod 600)",
                 native.constData());
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("r08: settings file %s could not be read", native.constData());
        return {};
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).remove(QRegularExpression(QStringLiteral("[\r\n]+$")));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'))
            || trimmed.startsWith(QLatin1Char('[')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1); // a password may begin or end with blanks
    }
    return {};
}

QString setting(const char *envName, const QString &key)
{
    if (qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    return fileValue(key);
}

int seconds(const char *envName, const QString &key, int byDefault)
{
    const QString text = setting(envName, key).trimmed();
    if (text.isEmpty())
        return byDefault;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,7}$"));
    if (!digits.match(text).hasMatch())
        throw ConvertError(QStringLiteral("%1 (%2): '%3' não é um número de segundos válido.")
                               .arg(QString::fromLatin1(envName), key, text));
    return text.toInt();
}
} // namespace

QString Settings::settingsFilePath()
{
    const QString explicitPath = qEnvironmentVariable("R08_SETTINGS_FILE");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/r08/r08.conf");
}

QString Settings::rolePassword()
{
    return setting("R08_ROLE_PASSWORD", QStringLiteral("role_password"));
}

QString Settings::offlinePassword()
{
    return setting("R08_OFFLINE_PASSWORD", QStringLiteral("offline_password"));
}

DbConnection::Timeouts Settings::timeouts()
{
    DbConnection::Timeouts t;
    t.connectSeconds = seconds("R08_CONNECT_TIMEOUT", QStringLiteral("connect_timeout"), 15);
    t.lockSeconds = seconds("R08_LOCK_TIMEOUT", QStringLiteral("lock_timeout"), 30);
    t.statementSeconds = seconds("R08_STATEMENT_TIMEOUT", QStringLiteral("statement_timeout"), 600);
    return t;
}
