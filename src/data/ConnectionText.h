#pragma once
// The connection text the host hands to DBSyncXE: name=value lines.
// Lines end at CR LF, a lone CR or a lone LF. The name is the text before the
// first "=", the value everything after it; nothing is trimmed. Names match
// without regard to case, the first matching line wins, and a missing name
// gives an empty value.
#include <QByteArray>
#include <QString>
#include <QStringList>

class DbConnection;

class ConnectionText {
public:
    ConnectionText() = default;
    explicit ConnectionText(const QString &text);
    // Text from the host: 8-bit characters in the system's code page.
    static ConnectionText fromLocal8Bit(const char *text);

    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    const QStringList &lines() const { return lines_; }

private:
    QStringList lines_;
};

// Sets connection's database, user name and password from SERVER NAME,
// USER NAME and PASSWORD, and its DEFAULT COMPANY parameter (removed when the
// text has none). Opening is left to the caller; the connection refuses empty
// credentials then.
void applyConnectionText(DbConnection &connection, const ConnectionText &text);
