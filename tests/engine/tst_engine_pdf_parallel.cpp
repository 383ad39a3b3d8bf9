// A PDF whose pages several threads paint, each page cut where its first
// text waiting for the page count starts, must be the PDF one painter makes
// in one go: the same pixels on every page, the same text in the same
// order, the same bookmarks, whatever the painters and wherever the page
// count stands. A run that stops leaves neither the document nor a part.
#include "DevicePageWriter_p.h"
#include "PdfBookmarks.h"
#include "PdfOutput_p.h"
#include "SampleReport.h"
#include "TextMetrics_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportengine;

namespace {

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return "failed: " + program.toUtf8() + ' ' + process.readAllStandardError();
    return process.readAllStandardOutput();
}

// The digest of pages as pdftoppm draws them, one line a page: pages first
// to last (1-based) of each range.
QStringList pagePictures(const QString &pdf, const QString &folder, const QVector<QPair<int, int>> &ranges)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const auto &[first, last] : ranges)
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"), QStringLiteral("-f"),
             QString::number(first), QStringLiteral("-l"), QString::number(last), pdf, folder + QStringLiteral("/p")});
    QStringList digests;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read ") + name};
        digests << name + QLatin1Char(' ')
                       + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
    }
    return digests;
}

// The text of those pages in the order it is drawn (pdftotext -raw).
QByteArray pageText(const QString &pdf, const QVector<QPair<int, int>> &ranges)
{
    QByteArray text;
    for (const auto &[first, last] : ranges)
        text += run(QStringLiteral("pdftotext"),
                    {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                     QString::number(last), pdf, QStringLiteral("-")});
    return text;
}

enum class CountAt { Footer, PageStart, Nowhere };

// Pages as layout hands them over, their page count still unknown.
struct LaidOut : PageSink {
    std::vector<Page> pages;
    PageResources resources;
    int pageCount = 0;
    void addPage(Page &&page, const PageResources &latest) override
    {
        pages.push_back(std::move(page));
        resources = latest;
    }
    void finish(int count, const PageResources &latest) override
    {
        pageCount = count;
        resources = latest;
    }
    // Hands the pages to sink as layout did, up to page stop (0-based).
    int replay(PageSink &sink, int stop = -1) const
    {
        for (int i = 0; i < int(pages.size()); ++i) {
            if (i == stop)
                throw std::runtime_error("stopped");
            Page page = pages[size_t(i)];
            sink.addPage(std::move(page), resources);
        }
        sink.finish(pageCount, resources);
        return pageCount;
    }
};

// The sample's pages, with the page count where the case puts it.
LaidOut sample(int roomsOfLots, CountAt countAt)
{
    SampleData data;
    for (int r = 0; r < roomsOfLots; ++r)
        data.lotsPerRoom.push_back({4, 3});
    data.flagged = {3, 50, 77};
    SampleReport report(data);
    report.report.groups().front()->header()->setOutlineTitle(QStringLiteral("Sala"));
    LaidOut laidOut;
    report.report.generate(laidOut);
    int pageNo = 0;
    for (Page &page : laidOut.pages) {
        ++pageNo;
        if (countAt == CountAt::PageStart)
            std::stable_partition(page.items.begin(), page.items.end(),
                                  [](const PageItem &item) { return item.late != LateText::None; });
        if (countAt == CountAt::Nowhere)
            page.bindPageCount(pageNo, laidOut.pageCount, laidOut.resources.locale);
    }
    return laidOut;
}

// The pages as one painter paints them, in one document.
void writeWithOnePainter(const LaidOut &pages, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(TextMetrics::referenceDpi);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    DevicePageWriter sink(writer);
    pages.replay(sink);
}

void writeWithPainters(const LaidOut &pages, const QString &path, int threads)
{
    const PdfOutput output([] { return PdfArchive::Metadata{}; }, {}, threads);
    output.write(path, [&](PageSink &sink) { return pages.replay(sink); });
}

} // namespace

class TestEnginePdfParallel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void samePagesAsOnePainter_data();
    void samePagesAsOnePainter();
    void stoppedRunLeavesNothing();
};

void TestEnginePdfParallel::samePagesAsOnePainter_data()
{
    QTest::addColumn<int>("rooms");
    QTest::addColumn<CountAt>("countAt");
    QTest::addColumn<int>("threads");
    QTest::newRow("one painter, count in the footer") << 70 << CountAt::Footer << 1;
    QTest::newRow("three painters, count in the footer") << 70 << CountAt::Footer << 3;
    QTest::newRow("four painters, count first on the page") << 70 << CountAt::PageStart << 4;
    QTest::newRow("four painters, no page count") << 70 << CountAt::Nowhere << 4;
    QTest::newRow("a short document") << 3 << CountAt::Footer << 4;
}

void TestEnginePdfParallel::samePagesAsOnePainter()
{
    QFETCH(int, rooms);
    QFETCH(CountAt, countAt);
    QFETCH(int, threads);
    const LaidOut model = sample(rooms, countAt);
    QCOMPARE(model.pages.front().lateItems > 0, countAt != CountAt::Nowhere);
    if (rooms > 3)
        QVERIFY2(model.pageCount > 64, qPrintable(QString::number(model.pageCount)));

    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("one.pdf"));
    const QString painted = dir.filePath(QStringLiteral("many.pdf"));
    writeWithOnePainter(model, reference);
    writeWithPainters(model, painted, threads);

    // Drawing pages costs more than writing them: the pages around the
    // points where another painter joins in (every 32 pages), and the last.
    const int last = model.pageCount;
    const QVector<QPair<int, int>> ranges{{1, std::min(3, last)}, {31, 35}, {63, 67}, {last - 1, last}};
    const QStringList expected = pagePictures(reference, dir.filePath(QStringLiteral("one")), ranges);
    QVERIFY(expected.size() >= std::min(last, 3));
    QCOMPARE(pagePictures(painted, dir.filePath(QStringLiteral("many")), ranges), expected);
    // The text in the order it is drawn, as a reader that does not sort takes it.
    const QByteArray text = pageText(reference, ranges);
    QVERIFY(text.contains("Página 2 de"));
    QCOMPARE(pageText(painted, ranges), text);

    QString error;
    const QVector<PdfBookmarks::Bookmark> bookmarks = PdfBookmarks::read(painted, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(bookmarks.size(), rooms);
    QVERIFY(bookmarks.back().page > rooms - 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A generation stopped (Esc, a signal, a lost session) while painters are
// at work: the error comes through, no document and no part is left, and
// the threads are gone before the write returns.
void TestEnginePdfParallel::stoppedRunLeavesNothing()
{
    const LaidOut model = sample(40, CountAt::Footer);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("mapa.pdf"));
    const PdfOutput output([] { return PdfArchive::Metadata{}; }, {}, 4);
    const auto stopAt = [&](int stop) { return [&model, stop](PageSink &sink) { return model.replay(sink, stop); }; };
    for (const int stop : {0, 1, model.pageCount / 2, model.pageCount - 1}) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, output.write(target, stopAt(stop)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

QTEST_MAIN(TestEnginePdfParallel)
#include "tst_engine_pdf_parallel.moc"
