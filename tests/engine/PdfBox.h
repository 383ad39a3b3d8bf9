#pragma once
// Apache PDFBox (Debian's libpdfbox2-java) on PDF files, through its own
// command lines: Preflight, the PDF/A-1b validator, on several files in one
// run of the Java machine (each start costs a second or two), and
// ExtractText, a reader that takes a text's characters from the fonts'
// ToUnicode maps.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PdfBox {

namespace detail {
inline QString classPath(bool tools)
{
    QStringList jars{QStringLiteral("preflight"), QStringLiteral("pdfbox2"),         QStringLiteral("fontbox2"),
                     QStringLiteral("xmpbox"),    QStringLiteral("commons-logging"), QStringLiteral("javax.activation"),
                     QStringLiteral("jaxb-api")};
    if (tools)
        jars << QStringLiteral("pdfbox2-tools");
    QStringList paths;
    for (const QString &jar : jars)
        paths << QStringLiteral("/usr/share/java/%1.jar").arg(jar);
    return paths.join(QLatin1Char(':'));
}

// Runs a class of PDFBox; false, with error said, when it could not run.
inline bool run(QProcess &java, bool tools, const QStringList &arguments, QString *error)
{
    for (const QString &jar : classPath(tools).split(QLatin1Char(':')))
        if (!QFileInfo::exists(jar)) {
            *error = QStringLiteral("%1 missing (scripts/deps installs PDFBox)").arg(jar);
            return false;
        }
    java.start(QStringLiteral("java"), QStringList{QStringLiteral("-cp"), classPath(tools)} + arguments);
    if (!java.waitForFinished(240000) || java.exitStatus() != QProcess::NormalExit) {
        *error = QStringLiteral("java %1: %2 %3")
                     .arg(arguments.value(0), java.errorString(), QString::fromUtf8(java.readAllStandardError()));
        return false;
    }
    return true;
}
} // namespace detail

// What Preflight finds in each file, by file name (the files' names must
// differ): one line per kind of error ("2.4.3 Invalid Color space ... (page 1,
// 479 times)"), none for a valid PDF/A-1b file. error says why there is no
// answer at all.
inline QMap<QString, QStringList> preflight(const QStringList &pdfs, QString *error)
{
    QMap<QString, QStringList> found;
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("files.txt"));
    QFile listFile(list);
    QSet<QString> names;
    if (!listFile.open(QIODevice::WriteOnly)) {
        *error = listFile.errorString();
        return found;
    }
    for (const QString &pdf : pdfs) {
        const QString name = QFileInfo(pdf).fileName();
        if (names.contains(name)) {
            *error = QStringLiteral("two files named %1").arg(name);
            return found;
        }
        names.insert(name);
        listFile.write(QFile::encodeName(QFileInfo(pdf).absoluteFilePath()) + '\n');
    }
    listFile.close();
    // "group": one XML report for the files the list names, beside the list.
    QProcess java;
    if (!detail::run(java, false,
                     {QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"), QStringLiteral("xml"),
                      QStringLiteral("group"), list},
                     error))
        return found;
    QFile report(list + QStringLiteral(".preflight.xml"));
    if (!report.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Preflight wrote no report: ") + QString::fromUtf8(java.readAllStandardError());
        return found;
    }
    QXmlStreamReader xml(&report);
    QString file;
    QString valid;
    QMap<QString, QString> error1; // the error being read: code, details, page, count
    while (!xml.atEnd()) {
        xml.readNext();
        const QString tag = xml.name().toString();
        if (xml.isStartElement() && tag == QLatin1String("preflight")) {
            file = xml.attributes().value(QStringLiteral("name")).toString();
            found[file];
        } else if (xml.isStartElement() && tag == QLatin1String("error")) {
            error1.clear();
            error1[QStringLiteral("count")] = xml.attributes().value(QStringLiteral("count")).toString();
        } else if (xml.isStartElement()
                   && (tag == QLatin1String("code") || tag == QLatin1String("details") || tag == QLatin1String("page")
                       || tag == QLatin1String("isValid"))) {
            const QString text = xml.readElementText();
            if (tag == QLatin1String("isValid"))
                valid = text;
            else
                error1[tag] = text;
        } else if (xml.isEndElement() && tag == QLatin1String("error")) {
            QString line = error1.value(QStringLiteral("code")) + QLatin1Char(' ')
                           + error1.value(QStringLiteral("details"));
            if (error1.contains(QStringLiteral("page")))
                line += QStringLiteral(" (page %1)").arg(error1.value(QStringLiteral("page")).toInt() + 1);
            found[file] << line + QStringLiteral(", %1 times").arg(error1.value(QStringLiteral("count")));
        } else if (xml.isEndElement() && tag == QLatin1String("preflight")) {
            if (valid != QLatin1String("true") && found[file].isEmpty())
                found[file] << QStringLiteral("not valid, no error named");
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("Preflight's report: ") + xml.errorString();
    for (const QString &name : names)
        if (!found.contains(name))
            found[name] << QStringLiteral("not in Preflight's report");
    return found;
}

// What keeps pdfs from passing Preflight, file by file; empty when every
// one passes.
inline QString rejected(const QStringList &pdfs)
{
    QString error;
    const QMap<QString, QStringList> found = preflight(pdfs, &error);
    QStringList lines;
    if (!error.isEmpty())
        lines << error;
    if (found.size() != pdfs.size())
        lines << QStringLiteral("%1 files validated of %2").arg(found.size()).arg(pdfs.size());
    for (auto it = found.begin(); it != found.end(); ++it)
        if (!it.value().isEmpty())
            lines << it.key() + QLatin1Char(':') << it.value();
    return lines.join(QLatin1Char('\n'));
}

// The text of pages first to last (1-based) as ExtractText reads it.
inline QString extractText(const QString &pdf, int first, int last, QString *error)
{
    QProcess java;
    if (!detail::run(java, true,
                     {QStringLiteral("org.apache.pdfbox.tools.ExtractText"), QStringLiteral("-startPage"),
                      QString::number(first), QStringLiteral("-endPage"), QString::number(last),
                      QStringLiteral("-encoding"), QStringLiteral("UTF-8"), QStringLiteral("-console"), pdf},
                     error))
        return {};
    if (java.exitCode() != 0)
        *error = QStringLiteral("ExtractText: ") + QString::fromUtf8(java.readAllStandardError());
    return QString::fromUtf8(java.readAllStandardOutput());
}

} // namespace PdfBox
