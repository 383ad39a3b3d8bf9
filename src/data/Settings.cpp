#include "Settings.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Made on first use: the plug-in sets the handler from its load routine,
// which may run before this file's globals are constructed.
struct Notices {
    QMutex mutex;
    std::function<void(const QString &)> handler;
    QSet<QString> given; // each notice once per process
};
Notices &notices()
{
    static Notices n;
    return n;
}

void notice(const QString &text)
{
    std::function<void(const QString &)> handler;
    {
        Notices &n = notices();
        QMutexLocker lock(&n.mutex);
        if (n.given.contains(text))
            return;
        n.given.insert(text);
        handler = n.handler;
    }
    if (handler)
        handler(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

// Reads key from the settings file when the file is private to its owner.
// Read line by line rather than with QSettings, which trims values, splits
// them at ',', cuts them at ';' and reads backslash escapes: a password keeps all
// of these as written.
QString fileValue(const QString &key)
{
    const QString path = Settings::settingsFilePath();
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return {};
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        notice(QStringLiteral("r08: arquivo de configurações %1 ignorado: ele deve pertencer a você e só você pode "
                              "lê-lo e gravá-lo (chmod 600).")
                   .arg(path));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        notice(QStringLiteral("r08: arquivo de configurações %1 ignorado: não foi possível lê-lo (%2).")
                   .arg(path, file.errorString()));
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

// maximum: the largest value the server takes for the setting.
int seconds(const char *envName, const QString &key, int byDefault, int maximum = 9999999)
{
    const QString text = setting(envName, key).trimmed();
    if (text.isEmpty())
        return byDefault;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,7}$"));
    if (!digits.match(text).hasMatch())
        throw ConvertError(QStringLiteral("%1 (%2): '%3' não é um número de segundos válido.")
                               .arg(QString::fromLatin1(envName), key, text));
    const int value = text.toInt();
    if (value > maximum)
        throw ConvertError(QStringLiteral("%1 (%2): '%3' passa do máximo de %4 segundos.")
                               .arg(QString::fromLatin1(envName), key, text)
                               .arg(maximum));
    return value;
}
} // namespace

QString Settings::settingsFilePath()
{
    QString explicitPath = qEnvironmentVariable("R08_SETTINGS_FILE");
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
    // The server keeps these two in milliseconds, in a 32-bit integer.
    t.lockSeconds = seconds("R08_LOCK_TIMEOUT", QStringLiteral("lock_timeout"), 30, ServerMaxSeconds);
    t.statementSeconds = seconds("R08_STATEMENT_TIMEOUT", QStringLiteral("statement_timeout"), 600, ServerMaxSeconds);
    return t;
}

void Settings::setNoticeHandler(std::function<void(const QString &)> handler)
{
    Notices &n = notices();
    QMutexLocker lock(&n.mutex);
    n.handler = std::move(handler);
}
