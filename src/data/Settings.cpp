#include "Settings.h"

#include "Errors.h"
#include "SmallFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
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

// A settings file holds a few lines; anything larger is not one.
constexpr qint64 SettingsFileMaxBytes = qint64(64) * 1024;

void ignoredFile(const QString &path, const QString &why)
{
    notice(QStringLiteral("r08: arquivo de configurações %1 ignorado: %2").arg(path, why));
}

// The settings file's text when it is a regular file private to its owner,
// else "" (a missing file silently, any other with a notice). Read as a
// SmallFile, so a FIFO or a device is not waited on or read without end.
QByteArray privateFileText()
{
    const QString path = Settings::settingsFilePath();
    SmallFile::Contents file = SmallFile::read(path, SettingsFileMaxBytes);
    switch (file.outcome) {
    case SmallFile::Outcome::CannotOpen:
        // No file there, or none that can be seen (a folder on the way the
        // user may not search): nothing to say.
        if (!QFileInfo::exists(path))
            return {};
        [[fallthrough]];
    case SmallFile::Outcome::CannotRead:
        ignoredFile(path, QStringLiteral("não foi possível lê-lo (%1).").arg(file.reason()));
        return {};
    case SmallFile::Outcome::NotRegular:
        ignoredFile(path, QStringLiteral("não é um arquivo comum."));
        return {};
    case SmallFile::Outcome::TooLarge:
        ignoredFile(path, QStringLiteral("é grande demais (no máximo %1 KB).").arg(SettingsFileMaxBytes / 1024));
        return {};
    case SmallFile::Outcome::Read:
        break;
    }
    if (file.owner != ::geteuid() || (file.mode & 077) != 0) {
        ignoredFile(path, QStringLiteral("ele deve pertencer a você e só você pode lê-lo e gravá-lo (chmod 600)."));
        return {};
    }
    return std::move(file.bytes);
}

// Reads key from the settings file. Read line by line rather than with
// QSettings, which trims values, splits them at ',', cuts them at ';' and
// reads backslash escapes: a password keeps all of these as written.
QString fileValue(const QString &key)
{
    for (const QByteArray &bytes : privateFileText().split('\n')) {
        const QString line = QString::fromUtf8(bytes).remove(QRegularExpression(QStringLiteral("\r+$")));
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

// A whole number of units (seconds, milliseconds); maximum: the largest
// value the server takes for the setting.
int wholeNumber(const char *envName, const QString &key, int byDefault, const QString &unit, int maximum = 9999999)
{
    const QString text = setting(envName, key).trimmed();
    if (text.isEmpty())
        return byDefault;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,7}$"));
    if (!digits.match(text).hasMatch())
        throw ConvertError(QStringLiteral("%1 (%2): '%3' não é um número de %4 válido.")
                               .arg(QString::fromLatin1(envName), key, text, unit));
    const int value = text.toInt();
    if (value > maximum)
        throw ConvertError(QStringLiteral("%1 (%2): '%3' passa do máximo de %4 %5.")
                               .arg(QString::fromLatin1(envName), key, text)
                               .arg(maximum)
                               .arg(unit));
    return value;
}

int seconds(const char *envName, const QString &key, int byDefault, int maximum = 9999999)
{
    return wholeNumber(envName, key, byDefault, QStringLiteral("segundos"), maximum);
}

int milliseconds(const char *envName, const QString &key, int byDefault)
{
    return wholeNumber(envName, key, byDefault, QStringLiteral("milissegundos"));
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
    t.deadlineGraceMs = milliseconds("R08_DEADLINE_GRACE_MS", QStringLiteral("deadline_grace_ms"), t.deadlineGraceMs);
    t.cancelWaitMs = milliseconds("R08_CANCEL_WAIT_MS", QStringLiteral("cancel_wait_ms"), t.cancelWaitMs);
    return t;
}

void Settings::setNoticeHandler(std::function<void(const QString &)> handler)
{
    Notices &n = notices();
    QMutexLocker lock(&n.mutex);
    n.handler = std::move(handler);
}
