#pragma once
// The outline (bookmarks) of a PDF file as a reader sees it, read back with
// the qpdf command (`qpdf --json`), which also checks the file's structure.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QVector>

namespace PdfBookmarks {

struct Bookmark {
    QString title;
    int page = 0; // 1-based page the bookmark opens
    bool operator==(const Bookmark &other) const { return title == other.title && page == other.page; }
};

inline QString describe(const QVector<Bookmark> &bookmarks)
{
    QStringList lines;
    for (const Bookmark &b : bookmarks)
        lines << QStringLiteral("%1 -> %2").arg(b.title).arg(b.page);
    return lines.join(QLatin1Char('\n'));
}

// The top-level bookmarks in order; error says what went wrong (qpdf
// missing, a broken file, children where none belong).
inline QVector<Bookmark> read(const QString &pdf, QString *error)
{
    QVector<Bookmark> found;
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        *error = QStringLiteral("qpdf --check: ") + QString::fromUtf8(check.readAllStandardOutput())
                 + QString::fromUtf8(check.readAllStandardError()) + check.errorString();
        return found;
    }
    QProcess json;
    json.start(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), pdf});
    if (!json.waitForFinished(60000) || json.exitCode() != 0) {
        *error = QStringLiteral("qpdf --json: ") + QString::fromUtf8(json.readAllStandardError());
        return found;
    }
    const QJsonObject root = QJsonDocument::fromJson(json.readAllStandardOutput()).object();
    for (const QJsonValue &value : root.value(QStringLiteral("outlines")).toArray()) {
        const QJsonObject outline = value.toObject();
        if (!outline.value(QStringLiteral("kids")).toArray().isEmpty())
            *error = QStringLiteral("bookmark %1 has children").arg(outline.value(QStringLiteral("title")).toString());
        found.push_back({outline.value(QStringLiteral("title")).toString(),
                         outline.value(QStringLiteral("destpageposfrom1")).toInt()});
    }
    return found;
}

} // namespace PdfBookmarks
