// r08-page-digest CONNECTION_FILE [--check REFERENCE | --texts | --stats]
//
// Runs the whole report of line 1 on 10/11/2026 (the demo days' line and
// date) with a fixed print time and prints a digest of its page texts:
//   pages N
//   body <sha1>      every text outside the page frame, in print order
//   page K <sha1>    the texts of page K, top to bottom, left to right,
//                    except "Página K de N"
// The body digest ignores the page header, the page footer and the column
// headings, which repeat on every page: it changes only when something is
// printed differently, not when a page break moves. Both digests read texts
// without their white space, so a text wrapped at other places digests the
// same.
//
// With --check, the digest is compared with a reference made earlier. The
// body must match. Pages may differ only where the reference lists them
// ("moved K" lines, with the reason beside them): there a kept-together
// block now starts on the next page. The page count must match, or match
// its "pages-now N" line when the moves add pages. --texts prints the texts
// of every page instead, to see what differs. --stats counts what wastes
// paper: pages of the room lists with column headings and no half-carcass,
// legends that start a page, with the room the page before had left, and
// the half-carcass rows that take more than one line; and what leaves a
// reader lost: pages of a room's list that do not name the room.
#include "PageTexts.h"
#include "R08DataSets.h"
#include "R08Run.h"
#include "R08Template.h"
#include "TestSession.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace reportengine;

namespace {

void collectNames(const std::vector<std::unique_ptr<Element>> &elements, QSet<QString> &names)
{
    for (const auto &element : elements) {
        names.insert(element->name());
        if (auto *region = dynamic_cast<Region *>(element.get()))
            collectNames(region->elements(), names);
    }
}

QSet<QString> frameNames(Report &rel)
{
    QSet<QString> names;
    for (Band *band : {rel.band(BandKind::PageHeader), rel.band(BandKind::PageFooter),
                       rel.get<Report>(QStringLiteral("ppChildReport4"))->band(BandKind::ColumnHeader)})
        if (band)
            collectNames(band->elements(), names);
    return names;
}

// Where a text breaks into lines, and its blanks, are layout, not content:
// the digests read each text without white space.
QString content(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

QByteArray sha1(const QStringList &texts)
{
    QStringList contents;
    contents.reserve(texts.size());
    for (const QString &text : texts)
        contents << content(text);
    return QCryptographicHash::hash(contents.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha1).toHex();
}

QStringList digest(R08Report &report, const PageModel &model)
{
    const QSet<QString> frame = frameNames(report.ppRel());
    QStringList body;
    QStringList lines{QStringLiteral("pages %1").arg(model.pageCount())};
    for (const Page &page : model.pages)
        for (const PageItem &item : page.items)
            if (item.kind == PageItem::Kind::Text && !frame.contains(item.name))
                body << item.text;
    lines << QStringLiteral("body ") + QString::fromLatin1(sha1(body));
    for (int p = 0; p < model.pageCount(); ++p) {
        QStringList texts = textsOf(model, p);
        for (const PageItem *item : model.itemsNamed(p, QStringLiteral("ppSystemVariable4")))
            texts.removeOne(item->text);
        lines << QStringLiteral("page %1 %2").arg(p + 1).arg(QString::fromLatin1(sha1(texts)));
    }
    return lines;
}

// The rooms' list pages whose room header is missing or names another room
// than the one whose list goes on there (the last room the outline began).
QStringList pagesWithoutTheirRoom(const PageModel &model)
{
    QStringList pages;
    QString room;
    for (int p = 0; p < model.pageCount(); ++p) {
        for (const PageItem &item : model.pages[size_t(p)].items)
            if (item.kind == PageItem::Kind::Outline && item.name == QLatin1String("ppGroupHeaderBand2"))
                room = item.text;
        if (model.itemsNamed(p, QStringLiteral("ppDBText9")).empty())
            continue;
        bool named = false;
        for (const PageItem *header : model.itemsNamed(p, QStringLiteral("ppDBText5")))
            named = named || header->text.simplified() == room;
        if (!named)
            pages << QString::number(p + 1);
    }
    return pages;
}

// The lots cut across columns that leave a single row on one side of a cut,
// as "lot L on page P": rows (their lot cells) and lot totals in reading
// order, page by page and column by column; a lot runs up to its total.
QStringList lotsCutLeavingOneRow(const PageModel &model, double secondColumnX)
{
    QStringList lots;
    std::vector<int> parts; // rows of the lot in each column it reaches
    int startPage = 0;
    for (int p = 0; p < model.pageCount(); ++p) {
        std::vector<const PageItem *> marks;
        for (const QString &name : {QStringLiteral("ppDBText8"), QStringLiteral("ppDBCalc1")})
            for (const PageItem *item : model.itemsNamed(p, name))
                marks.push_back(item);
        const auto column = [secondColumnX](const PageItem *item) { return item->rect.left() >= secondColumnX; };
        std::sort(marks.begin(), marks.end(), [&](const PageItem *a, const PageItem *b) {
            return column(a) != column(b) ? column(b) : a->rect.top() < b->rect.top();
        });
        int lastColumn = -1;
        for (const PageItem *item : marks) {
            if (int(column(item)) != lastColumn && !parts.empty() && parts.back() > 0)
                parts.push_back(0);
            lastColumn = int(column(item));
            if (item->name == QLatin1String("ppDBCalc1")) {
                if (parts.size() > 1 && std::find(parts.begin(), parts.end(), 1) != parts.end())
                    lots << QStringLiteral("lot cut leaving a row alone from page %1").arg(startPage + 1);
                parts.clear();
            } else {
                if (parts.empty()) {
                    parts.push_back(0);
                    startPage = p;
                }
                ++parts.back();
            }
        }
    }
    return lots;
}

QStringList stats(R08Report &report, const PageModel &model)
{
    const QSet<QString> frame = frameNames(report.ppRel());
    const PageSetup &setup = report.ppRel().pageSetup();
    const double footer = report.ppRel().band(BandKind::PageFooter)->heightMm();
    const double contentBottom = setup.paperSizeMm().height() - setup.marginBottomMm - footer;
    const double rowHeight = report.ppRel().get<Band>(QStringLiteral("ppDetailBand6"))->heightMm();
    int bare = 0, movedThoughFit = 0, rows = 0, tallRows = 0;
    QStringList lines, legends;
    for (int p = 0; p < model.pageCount(); ++p) {
        // A row's first cell box is as tall as the row.
        for (const PageItem *cell : model.itemsNamed(p, QStringLiteral("ppShape34"))) {
            ++rows;
            if (cell->rect.height() > rowHeight + 0.01)
                ++tallRows;
        }
        if (!model.itemsNamed(p, QStringLiteral("ppLabel11")).empty()
            && model.itemsNamed(p, QStringLiteral("ppDBText12")).empty()) {
            ++bare;
            lines << QStringLiteral("bare headings on page %1").arg(p + 1);
        }
        for (const QString &title :
             {QStringLiteral("ppLabel31"), QStringLiteral("ppLabel32"), QStringLiteral("ppLabel34")}) {
            for (const PageItem *item : model.itemsNamed(p, title)) {
                bool first = true;
                for (const PageItem &other : model.pages[size_t(p)].items)
                    if (!frame.contains(other.name) && other.rect.top() < item->rect.top() - 1.5)
                        first = false;
                if (!first || p == 0)
                    continue;
                double lowest = 0;
                for (const PageItem &other : model.pages[size_t(p - 1)].items)
                    if (!frame.contains(other.name))
                        lowest = std::max(lowest, other.rect.bottom());
                // The legend reaches down to the next one's title, or to the
                // lowest text of its page.
                double end = 0;
                for (const PageItem &other : model.pages[size_t(p)].items)
                    if (!frame.contains(other.name) && other.kind != PageItem::Kind::Box
                        && other.kind != PageItem::Kind::Line)
                        end = std::max(end, other.rect.bottom());
                for (const QString &next :
                     {QStringLiteral("ppLabel31"), QStringLiteral("ppLabel32"), QStringLiteral("ppLabel34")})
                    for (const PageItem *below : model.itemsNamed(p, next))
                        if (below->rect.top() > item->rect.top() + 1)
                            end = std::min(end, below->rect.top());
                if (end - item->rect.top() + 0.6 <= contentBottom - lowest)
                    ++movedThoughFit;
                legends << QStringLiteral("%1 (%2 mm) starts page %3; page %4 had %5 mm left")
                               .arg(item->text)
                               .arg(end - item->rect.top() + 0.6, 0, 'f', 1)
                               .arg(p + 1)
                               .arg(p)
                               .arg(contentBottom - lowest, 0, 'f', 1);
            }
        }
    }
    const QStringList unnamed = pagesWithoutTheirRoom(model);
    const QStringList aloneRows = lotsCutLeavingOneRow(
        model, setup.marginLeftMm
                   + report.ppRel().get<Report>(QStringLiteral("ppChildReport4"))->pageSetup().columnPositionMm(1));
    QStringList out{QStringLiteral("pages %1").arg(model.pageCount()),
                    QStringLiteral("pages with headings and no rows %1").arg(bare),
                    QStringLiteral("legends that start a page %1, of which moved though they fit %2")
                        .arg(legends.size())
                        .arg(movedThoughFit),
                    QStringLiteral("list pages without their room header %1").arg(unnamed.size()),
                    QStringLiteral("rows on more than one line %1 of %2 (%3%)")
                        .arg(tallRows)
                        .arg(rows)
                        .arg(rows ? 100.0 * tallRows / rows : 0.0, 0, 'f', 1),
                    QStringLiteral("lots cut leaving a row alone %1").arg(aloneRows.size())};
    if (!unnamed.isEmpty())
        out << QStringLiteral("room header missing on pages ") + unnamed.join(QLatin1Char(' '));
    return out + lines + legends + aloneRows;
}

int check(const QStringList &made, const QString &referencePath)
{
    QFile file(referencePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(referencePath));
        return 2;
    }
    QStringList reference;
    QSet<QString> moved;
    QString pagesNow;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2 && words[0] == QLatin1String("moved")) {
            const int from = words[1].section(QLatin1Char('-'), 0, 0).toInt();
            const int to = words[1].contains(QLatin1Char('-')) ? words[1].section(QLatin1Char('-'), 1, 1).toInt()
                                                               : from;
            for (int page = from; page <= to; ++page)
                moved.insert(QString::number(page));
        } else if (words.size() >= 2 && words[0] == QLatin1String("pages-now"))
            pagesNow = QStringLiteral("pages ") + words[1];
        else if (!words.isEmpty() && !line.startsWith(QLatin1Char('#')))
            reference << line.trimmed();
    }
    if (!pagesNow.isEmpty())
        reference[0] = pagesNow;
    int faults = 0;
    auto fail = [&](const QString &what) {
        std::fprintf(stderr, "%s\n", qPrintable(what));
        ++faults;
    };
    if (made.value(0) != reference.value(0))
        fail(QStringLiteral("page count: made '%1', reference '%2'").arg(made.value(0), reference.value(0)));
    if (made.value(1) != reference.value(1))
        fail(QStringLiteral("the texts outside the page frame differ from the reference"));
    // A page added by a move shifts the pages after it.
    const int added = qMax(0, int(made.size() - reference.size()));
    const auto digestOf = [](const QString &line) { return line.section(QLatin1Char(' '), 2, 2); };
    for (int i = 2; i < made.size(); ++i) {
        bool same = false;
        for (int shift = 0; shift <= added && !same; ++shift)
            same = i - shift >= 2 && digestOf(made[i]) == digestOf(reference.value(i - shift));
        const QString page = made[i].section(QLatin1Char(' '), 1, 1);
        if (!same && !moved.contains(page))
            fail(QStringLiteral("page %1 differs from the reference").arg(page));
    }
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool texts = args.size() == 3 && args[2] == QLatin1String("--texts");
    const bool counts = args.size() == 3 && args[2] == QLatin1String("--stats");
    if (args.size() != 2 && !texts && !counts && !(args.size() == 4 && args[2] == QLatin1String("--check"))) {
        std::fprintf(stderr, "usage: r08-page-digest CONNECTION_FILE [--check REFERENCE | --texts | --stats]\n");
        return 2;
    }
    qputenv("R08_TEST_CONNECTION", QFile::encodeName(args[1]));
    try {
        TestSession::connect();
        QStringList lines;
        {
            R08DataSets data;
            data.openLinhaProducao();
            R08Run run(data);
            R08Report report(data);
            run.readCompanyParameters(QVariant(1.0), R08Run::CompanyParameters::WithBandFlag);
            R08RunInput in;
            in.idLinhaProducao = 1;
            in.dataAbate = QDate(2026, 11, 10);
            if (!run.prepare(in)) {
                std::fprintf(stderr, "nothing found for line 1 on 10/11/2026\n");
                return 3;
            }
            report.applySwitchableParts();
            report.ppRel().setPrintDateTime(QDateTime(QDate(2026, 11, 11), QTime(6, 30)));
            const PageModel model = report.ppRel().generate();
            if (texts) {
                for (int p = 0; p < model.pageCount(); ++p)
                    lines << QStringLiteral("== page %1").arg(p + 1) << textsOf(model, p);
            } else if (counts) {
                lines = stats(report, model);
            } else {
                lines = digest(report, model);
            }
        }
        TestSession::disconnect();
        if (args.size() == 4)
            return check(lines, args[3]);
        QTextStream(stdout) << lines.join(QLatin1Char('\n')) << '\n';
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
