#include "XlsxReadBack.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringView>
#include <QXmlStreamReader>
#include <unzip.h>
#include <vector>

namespace XlsxReadBack {

namespace {

// A part's XML parsed as it is inflated: a whole document, and for the
// shared strings all of those it counts.
class XmlPart {
public:
    explicit XmlPart(bool sharedStrings) : sharedStrings_(sharedStrings) {}

    void feed(const char *data, int size)
    {
        xml_.addData(QByteArray(data, size));
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth_;
                if (sharedStrings_ && depth_ == 1)
                    uniqueStrings_ = xml_.attributes().value(QLatin1String("uniqueCount")).toInt();
                else if (sharedStrings_ && depth_ == 2 && xml_.name() == u"si")
                    ++strings_;
            } else if (token == QXmlStreamReader::EndElement && --depth_ == 0) {
                whole_ = true;
            }
        }
    }

    // What is wrong with the part once all of it was fed, or "".
    QString problem() const
    {
        // A document cut short waits for more data; anything else is broken.
        if (xml_.hasError() && xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return xml_.errorString();
        if (!whole_)
            return QStringLiteral("termina antes do fim");
        if (strings_ != uniqueStrings_)
            return QStringLiteral("%1 de %2 textos").arg(strings_).arg(uniqueStrings_);
        return {};
    }

private:
    bool sharedStrings_;
    QXmlStreamReader xml_;
    int depth_ = 0;
    bool whole_ = false;
    int strings_ = 0;
    int uniqueStrings_ = 0;
};

// A worksheet's rows and cells, counted by their tags: a parser takes a
// third of a second for the large day's sheet, ten times what writing it
// takes. In XML a '<' always starts a tag (texts and attribute values
// escape it), so the tags are found exactly; a part cut short or with a
// stretch missing loses its closing tag or cells.
class WorksheetPart {
public:
    void feed(const char *data, int size)
    {
        pending_.append(data, size);
        // Only whole tags are scanned; a tag cut by the chunk waits.
        const qsizetype end = pending_.lastIndexOf('>');
        if (end < 0)
            return;
        scan(QByteArrayView(pending_).first(end + 1));
        pending_.remove(0, end + 1);
    }

    QString problem() const
    {
        if (!closed_ || !QByteArrayView(pending_).trimmed().isEmpty())
            return QStringLiteral("termina antes do fim");
        if (!opened_)
            return QStringLiteral("começa fora do lugar");
        if (rowsOutOfOrder_)
            return QStringLiteral("linhas fora de ordem");
        return {};
    }

    // Cells of each 0-based row.
    QVector<int> cellsPerRow() const { return cells_; }

private:
    void scan(QByteArrayView text)
    {
        for (qsizetype at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1)) {
            const QByteArrayView tag = text.sliced(at + 1);
            if (tag.startsWith('?') || tag.startsWith('!'))
                continue;
            if (!sawRoot_) {
                sawRoot_ = true;
                opened_ = tag.startsWith("worksheet ") || tag.startsWith("worksheet>");
            }
            closed_ = tag.startsWith("/worksheet>");
            if (tag.startsWith("row "))
                startRow(tag.first(tag.indexOf('>')));
            else if ((tag.startsWith("c ") || tag.startsWith("c>") || tag.startsWith("c/")) && row_ >= 0)
                ++cells_[row_];
        }
    }

    void startRow(QByteArrayView tag)
    {
        const qsizetype r = tag.indexOf(" r=\"");
        int number = 0;
        for (qsizetype i = r + 4; r >= 0 && i < tag.size() && tag[i] >= '0' && tag[i] <= '9'; ++i)
            number = number * 10 + (tag[i] - '0');
        row_ = number - 1; // 1-based in the file
        if (row_ < int(cells_.size()))
            rowsOutOfOrder_ = true;
        if (rowsOutOfOrder_)
            row_ = -1;
        else
            cells_.resize(row_ + 1, 0);
    }

    QByteArray pending_;
    bool sawRoot_ = false;
    bool opened_ = false;
    bool closed_ = false;
    QVector<int> cells_;
    int row_ = -1;
    bool rowsOutOfOrder_ = false;
};

QVector<int> withoutTrailingEmptyRows(QVector<int> cells)
{
    while (!cells.isEmpty() && cells.last() == 0)
        cells.removeLast();
    return cells;
}

} // namespace

QString problem(const QString &path, const QVector<QVector<int>> &cellsPerRow)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return QStringLiteral("o pacote não pôde ser aberto");
    const auto closeZip = qScopeGuard([&] { unzClose(zip); });

    static const QRegularExpression worksheetName(QStringLiteral("^xl/worksheets/sheet([0-9]+)\\.xml$"));
    QVector<bool> seen(cellsPerRow.size(), false);
    std::vector<char> buffer(1 << 16);
    int step = unzGoToFirstFile(zip);
    for (; step == UNZ_OK; step = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char rawName[512] = {};
        if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK)
            return QStringLiteral("o índice do pacote não pôde ser lido");
        const QString name = QString::fromUtf8(rawName);
        const QRegularExpressionMatch worksheet = worksheetName.match(name);
        const bool xml = name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"));
        XmlPart xmlPart(name == QLatin1String("xl/sharedStrings.xml"));
        WorksheetPart worksheetPart;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return QStringLiteral("%1 não pôde ser lido").arg(name);
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
            if (worksheet.hasMatch())
                worksheetPart.feed(buffer.data(), read);
            else if (xml)
                xmlPart.feed(buffer.data(), read);
        }
        // Closing checks the inflated bytes against the part's checksum.
        if (unzCloseCurrentFile(zip) != UNZ_OK || read < 0)
            return QStringLiteral("%1 não pôde ser lido").arg(name);
        if (!xml)
            continue;
        const QString wrong = worksheet.hasMatch() ? worksheetPart.problem() : xmlPart.problem();
        if (!wrong.isEmpty())
            return QStringLiteral("%1: %2").arg(name, wrong);
        if (worksheet.hasMatch()) {
            const int sheet = worksheet.captured(1).toInt() - 1;
            if (sheet < 0 || sheet >= cellsPerRow.size())
                return QStringLiteral("%1 não foi gravado").arg(name);
            seen[sheet] = true;
            if (withoutTrailingEmptyRows(worksheetPart.cellsPerRow()) != withoutTrailingEmptyRows(cellsPerRow[sheet]))
                return QStringLiteral("%1: as linhas diferem das gravadas").arg(name);
        }
    }
    if (step != UNZ_END_OF_LIST_OF_FILE)
        return QStringLiteral("o índice do pacote não pôde ser lido");
    for (int sheet = 0; sheet < seen.size(); ++sheet)
        if (!seen[sheet])
            return QStringLiteral("xl/worksheets/sheet%1.xml falta").arg(sheet + 1);
    return {};
}

} // namespace XlsxReadBack
