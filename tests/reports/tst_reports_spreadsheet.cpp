// The report as a spreadsheet, read back as a spreadsheet program reads it
// (openpyxl, through xlsx_dump.py): every half-carcass row against the
// tables, SISBOV as text, the red rendering cells, the summary and its
// totals, the legends, the filters in the header block and the document's
// properties, the options, and writes that fail without touching anything.
#include "ContentFixture.h"

#include "Errors.h"
#include "R08Spreadsheet.h"
#include "SqlQuery.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace content;

namespace {

// The workbook as openpyxl reads it.
struct Book {
    QJsonObject json;

    QJsonObject sheet(const QString &name) const
    {
        for (const QJsonValue &s : json.value(QStringLiteral("sheets")).toArray())
            if (s.toObject().value(QStringLiteral("name")).toString() == name)
                return s.toObject();
        return {};
    }
    QStringList sheetNames() const
    {
        QStringList names;
        for (const QJsonValue &s : json.value(QStringLiteral("sheets")).toArray())
            names << s.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
    // Rows from a 0-based row on, each a list of cells (null: empty).
    static QVector<QJsonArray> rows(const QJsonObject &sheet, int from = 0)
    {
        QVector<QJsonArray> out;
        const QJsonArray all = sheet.value(QStringLiteral("rows")).toArray();
        for (int r = from; r < all.size(); ++r)
            out << all.at(r).toArray();
        return out;
    }
    static QJsonObject cell(const QJsonArray &row, int col) { return row.at(col).toObject(); }
    // A cell's value as text ("" when empty; numbers without a fraction as integers).
    static QString text(const QJsonArray &row, int col)
    {
        const QJsonValue v = cell(row, col).value(QStringLiteral("v"));
        if (v.isDouble())
            return QString::number(v.toDouble(), 'f', 0);
        return v.toString();
    }
    static QString type(const QJsonArray &row, int col) { return cell(row, col).value(QStringLiteral("t")).toString(); }
};

Book readBack(const QString &path)
{
    QProcess p;
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {TestEnv::sourceDir() + QStringLiteral("/tests/reports/xlsx_dump.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("xlsx_dump.py failed: %s", p.readAllStandardError().constData());
    return Book{QJsonDocument::fromJson(p.readAllStandardOutput()).object()};
}

QStringList headings(const QJsonArray &row)
{
    QStringList out;
    for (int c = 0; c < row.size(); ++c)
        if (!row.at(c).isNull())
            out << Book::text(row, c);
    return out;
}

// The opening records of a room on the date, in the report's order: one
// report row (and so one copy of its list) for each.
QVector<QPair<QString, QString>> openings(const QSqlDatabase &db, int idCamara, const QDate &date)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT DISTINCT data_fechamento_camara, maturacao, "
                             "       coalesce(data_fechamento_camara, localtimestamp(0)) "
                             "  FROM zovek_pec.historico_abertura_camara WHERE id_camara = ? AND data_abate = ? "
                             " ORDER BY 3"));
    q.addBindValue(idCamara);
    q.addBindValue(date);
    if (!q.exec())
        qFatal("openings query failed");
    QVector<QPair<QString, QString>> out;
    while (q.next()) {
        const QDateTime closed = q.value(0).toDateTime();
        out << qMakePair(closed.isValid() ? closed.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString(),
                         q.value(1).toInt() == 1 ? QStringLiteral("MATURAÇÃO") : QStringLiteral("SEM MATURAÇÃO"));
    }
    if (out.isEmpty())
        out << qMakePair(QString(), QStringLiteral("SEM MATURAÇÃO"));
    return out;
}

const QStringList kMappingHeadings{QStringLiteral("Câmara"),
                                   QStringLiteral("Data Fechamento"),
                                   QStringLiteral("Maturação"),
                                   QStringLiteral("Lote"),
                                   QStringLiteral("Seq."),
                                   QStringLiteral("Banda"),
                                   QStringLiteral("Habilitação"),
                                   QStringLiteral("SISBOV"),
                                   QStringLiteral("Motivo Desclassificação"),
                                   QStringLiteral("Conforme Para")};
constexpr int kHeadingRow = 7; // 0-based: the title, five filters and a blank line above it
const QString kRed = QStringLiteral("FFFF0000");

QString dirEntries(const QString &path)
{
    return QDir(path)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)
        .join(QLatin1Char(','));
}
} // namespace

class ReportsSpreadsheet : public QObject {
    Q_OBJECT
    Fixture fx;
    QTemporaryDir tmp;

private Q_SLOTS:
    void initTestCase() { fx.init(); }
    void cleanupTestCase() { fx.cleanup(); }

    void mapping_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("destinos");
        QTest::addColumn<QStringList>("lotes");
        QTest::addColumn<QStringList>("camaras");
        QTest::addColumn<bool>("conformePara");
        QTest::newRow("half-carcasses, every room")
            << kLineBand << QStringList() << QStringList() << QStringList() << true;
        QTest::newRow("whole carcasses") << kLineWhole << QStringList() << QStringList() << QStringList() << true;
        QTest::newRow("destinations, lots and rooms chosen")
            << kLineBand << QStringList{QStringLiteral("UE"), QStringLiteral("CHN")}
            << QStringList{QStringLiteral("3"), QStringLiteral("10")}
            << QStringList{QStringLiteral("102"), QStringLiteral("110")} << true;
        QTest::newRow("Conforme Para hidden") << kLineBand << QStringList() << QStringList() << QStringList() << false;
    }

    // Every half-carcass the pages list, in their order, against the tables;
    // written from the rows the pages were made from, with no statement.
    void mapping()
    {
        QFETCH(int, line);
        QFETCH(QStringList, destinos);
        QFETCH(QStringList, lotes);
        QFETCH(QStringList, camaras);
        QFETCH(bool, conformePara);
        R08RunInput input = Fixture::input(line, destinos, lotes, camaras);
        input.exibirConformePara = conformePara;
        const Produced out = fx.produce(input);
        const QString path = tmp.filePath(
            QStringLiteral("mapa-%1.xlsx").arg(QString::fromUtf8(QTest::currentDataTag())));
        const qint64 statements = SqlQuery::statementCount();
        R08Spreadsheet::save(fx.data(), path);
        QCOMPARE(SqlQuery::statementCount(), statements);
        const Book book = readBack(path);
        QCOMPARE(book.sheetNames(),
                 (QStringList{QStringLiteral("Mapeamento"), QStringLiteral("Resumo"), QStringLiteral("Legendas")}));

        // What the tables say, with the filters of the run.
        const QSet<QString> siglas(destinos.cbegin(), destinos.cend());
        QSet<int> lots, rooms;
        for (const QString &l : lotes)
            lots.insert(l.toInt());
        for (const QString &c : camaras)
            rooms.insert(c.toInt());
        QVector<Half> halves;
        for (const Half &h : fx.halves(line, demoDate()))
            if ((siglas.isEmpty() || siglas.contains(h.sigla)) && (lots.isEmpty() || lots.contains(h.lote))
                && (rooms.isEmpty() || rooms.contains(h.codigoCamara)))
                halves << h;
        QVERIFY(!halves.isEmpty());
        QStringList want;
        int rendering = 0;
        for (int i = 0; i < halves.size();) {
            int end = i;
            while (end < halves.size() && halves[end].idCamara == halves[i].idCamara)
                ++end;
            for (const auto &[closed, maturacao] : openings(fx.db(), halves[i].idCamara, demoDate()))
                for (int h = i; h < end; ++h) {
                    const Half &x = halves[h];
                    QStringList cells{
                        x.camara, closed,      maturacao,  QString::number(x.lote), QString::number(x.seq), x.banda,
                        x.sigla,  x.numeroDia, x.anomalias};
                    if (conformePara)
                        cells << x.status + (x.graxaria == 1 ? QStringLiteral(" [vermelho]") : QString());
                    rendering += x.graxaria == 1;
                    want << cells.join(QLatin1Char('|'));
                }
            i = end;
        }
        QVERIFY(!conformePara || !destinos.isEmpty() || rendering > 0);

        const QJsonObject sheet = book.sheet(QStringLiteral("Mapeamento"));
        const QVector<QJsonArray> rows = Book::rows(sheet, kHeadingRow);
        const QStringList heads = conformePara ? kMappingHeadings : kMappingHeadings.mid(0, 9);
        QCOMPARE(headings(rows.value(0)), heads);
        QStringList got;
        for (int r = 1; r < rows.size(); ++r) {
            const QJsonArray &row = rows[r];
            QStringList cells;
            for (int c = 0; c < heads.size(); ++c)
                cells << Book::text(row, c);
            if (conformePara) {
                const QJsonObject status = Book::cell(row, 9);
                const bool red = status.value(QStringLiteral("fill")).toString() == kRed;
                if (red)
                    QCOMPARE(status.value(QStringLiteral("font")).toString(), QStringLiteral("FFFFFFFF"));
                if (red)
                    cells.last() += QStringLiteral(" [vermelho]");
            }
            QCOMPARE(row.size(), heads.size());
            // Numbers are numbers, dates dates, and a SISBOV is text.
            QCOMPARE(Book::type(row, 3), QStringLiteral("n"));
            QCOMPARE(Book::type(row, 4), QStringLiteral("n"));
            if (!Book::text(row, 1).isEmpty())
                QCOMPARE(Book::type(row, 1), QStringLiteral("d"));
            QCOMPARE(Book::type(row, 7), QStringLiteral("s"));
            QCOMPARE(Book::cell(row, 7).value(QStringLiteral("fmt")).toString(), QStringLiteral("@"));
            got << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(got[i] == want[i],
                     qPrintable(QStringLiteral("row %1:\n got %2\nwant %3").arg(i).arg(got[i], want[i])));
        // As many rows as the pages list lines.
        QCOMPARE(got.size(), Fixture::itemTexts(out.model, QStringLiteral("ppDBText8")).size());

        // The header row stays in view and filters the table; the columns fit.
        QCOMPARE(sheet.value(QStringLiteral("freeze")).toString(), QStringLiteral("A%1").arg(kHeadingRow + 2));
        QCOMPARE(sheet.value(QStringLiteral("filter")).toString(), QStringLiteral("A%1:%2%3")
                                                                       .arg(kHeadingRow + 1)
                                                                       .arg(QChar(char16_t('A' + heads.size() - 1)))
                                                                       .arg(kHeadingRow + rows.size()));
        const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
        for (int c = 0; c < heads.size(); ++c) {
            qsizetype longest = heads[c].size();
            for (int r = 1; r < rows.size(); ++r)
                longest = std::max(longest, Book::text(rows[r], c).size());
            if (c == 1)
                longest = 16; // dd/mm/yyyy hh:mm
            const double width = widths.value(QString(QChar(char16_t('A' + c)))).toDouble();
            QVERIFY2(
                width >= longest && width <= std::max<double>(longest + 4, 8),
                qPrintable(QStringLiteral("column %1: width %2 for %3 characters").arg(c).arg(width).arg(longest)));
        }

        // The filters of the run above the table and in the properties.
        const R08Filters &f = fx.data().filters;
        const QVector<QJsonArray> block = Book::rows(sheet);
        QCOMPARE(Book::text(block[0], 0), QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
        const QString lineText =
            fx.data()
                .cds_Relatorio
                ->value(0, fx.data().cds_Relatorio->fieldByName(QStringLiteral("DESCRICAO_LINHA"))->index())
                .toString();
        const QString roomText = camaras.isEmpty() ? QStringLiteral("<Todas>") : camaras.join(QLatin1Char(','));
        const QStringList labels{QStringLiteral("Linha Produção:"), QStringLiteral("Data do Abate:"),
                                 QStringLiteral("Habilitação:"), QStringLiteral("Lote:"), QStringLiteral("Câmara:")};
        const QStringList values{lineText, QStringLiteral("2026-11-10T00:00:00"), f.listaProcedenciaFiltro,
                                 f.listaLoteFiltro, roomText};
        QCOMPARE(f.listaProcedenciaFiltro,
                 destinos.isEmpty() ? QStringLiteral("<Todas>") : destinos.join(QStringLiteral(", ")));
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(Book::text(block[1 + i], 0), labels[i]);
            QCOMPARE(Book::text(block[1 + i], 1), values[i]);
        }
        const QJsonObject custom = book.json.value(QStringLiteral("custom")).toObject();
        QCOMPARE(custom.value(QStringLiteral("Linha Produção")).toString(), lineText);
        QVERIFY(custom.value(QStringLiteral("Data do Abate")).toString().startsWith(QStringLiteral("2026-11-10")));
        QCOMPARE(custom.value(QStringLiteral("Habilitação")).toString(), f.listaProcedenciaFiltro);
        QCOMPARE(custom.value(QStringLiteral("Lote")).toString(), f.listaLoteFiltro);
        QCOMPARE(custom.value(QStringLiteral("Câmara")).toString(), roomText);
        const QJsonObject props = book.json.value(QStringLiteral("properties")).toObject();
        QCOMPARE(props.value(QStringLiteral("title")).toString(),
                 QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
        const QString description = props.value(QStringLiteral("description")).toString();
        for (int i = 0; i < labels.size(); ++i)
            if (i != 1)
                QVERIFY2(description.contains(labels[i] + QLatin1Char(' ') + values[i]), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("Data do Abate: 10/11/2026")), qPrintable(description));
    }

    void summaryAndLegends_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("conformePara");
        QTest::newRow("half-carcasses") << kLineBand << true;
        QTest::newRow("whole carcasses") << kLineWhole << true;
        QTest::newRow("Conforme Para hidden") << kLineBand << false;
    }

    // The summary rows and totals as on the summary page, and the legends
    // the page prints; "Exibir Conforme Para" drops its column and legend.
    // Written straight after the run, before any page: the summary and the
    // legends are then read once, for the spreadsheet.
    void summaryAndLegends()
    {
        QFETCH(int, line);
        QFETCH(bool, conformePara);
        R08RunInput input = Fixture::input(line);
        input.exibirConformePara = conformePara;
        QVERIFY(fx.prepare(input));
        const QString path = tmp.filePath(
            QStringLiteral("resumo-%1.xlsx").arg(QString::fromUtf8(QTest::currentDataTag())));
        R08Spreadsheet::save(fx.data(), path);
        const Book book = readBack(path);

        const QVector<Half> halves = fx.halves(line, demoDate());
        // One row per room, destination, Conforme Para and anomalies, as on
        // the page also when the Conforme Para column is hidden.
        QMap<QStringList, QPair<int, int>> expected; // cells -> (classificados, desclassificados)
        QStringList siglas, anomalias, status;
        int conformes = 0, naoConformes = 0;
        for (const Half &h : halves) {
            auto &row = expected[QStringList{h.camara, h.sigla, h.status, h.anomalias}];
            (h.naoConforme ? row.second : row.first) += 1;
            (h.naoConforme ? naoConformes : conformes) += 1;
            siglas << h.sigla;
            if (!h.anomalias.isEmpty())
                anomalias << h.anomalias;
            if (!h.status.isEmpty())
                status << h.status;
        }
        QStringList want;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QStringList cells = it.key();
            if (!conformePara)
                cells.removeAt(2);
            want << cells.join(QLatin1Char('|'))
                        + QStringLiteral("|%1|%2|%3").arg(it->first + it->second).arg(it->second).arg(it->first);
        }
        want.sort();

        const QJsonObject sheet = book.sheet(QStringLiteral("Resumo"));
        const QVector<QJsonArray> rows = Book::rows(sheet, kHeadingRow);
        QStringList heads{QStringLiteral("Câmara"), QStringLiteral("Habilitação")};
        if (conformePara)
            heads << QStringLiteral("Conforme Para");
        heads << QStringLiteral("Motivo Desclassificação") << QStringLiteral("Total")
              << QStringLiteral("Desclassificadas Abate") << QStringLiteral("Habilitadas p/ Exportação");
        QCOMPARE(headings(rows.value(0)), heads);
        QStringList got, order;
        for (int r = 1; r + 1 < rows.size(); ++r) {
            QStringList cells;
            for (int c = 0; c < heads.size(); ++c)
                cells << Book::text(rows[r], c);
            for (int c = heads.size() - 3; c < heads.size(); ++c)
                QCOMPARE(Book::type(rows[r], c), QStringLiteral("n"));
            order << cells.first();
            got << cells.join(QLatin1Char('|'));
        }
        // Rooms in the order of their text, as on the page.
        QStringList sorted = order;
        std::stable_sort(sorted.begin(), sorted.end());
        QCOMPARE(order, sorted);
        got.sort();
        QCOMPARE(got, want);
        // The totals row: sums that a spreadsheet program recalculates, with their values.
        const QJsonArray totals = rows.last();
        QCOMPARE(Book::text(totals, 0), QStringLiteral("Total"));
        const int first = kHeadingRow + 2, last = kHeadingRow + int(rows.size()) - 1;
        const int sums[] = {int(halves.size()), naoConformes, conformes};
        for (int i = 0; i < 3; ++i) {
            const int col = heads.size() - 3 + i;
            const QJsonObject cell = Book::cell(totals, col);
            const QChar letter(char16_t('A' + col));
            QCOMPARE(cell.value(QStringLiteral("v")).toString(),
                     QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(first).arg(last));
            QCOMPARE(cell.value(QStringLiteral("cached")).toInt(), sums[i]);
        }
        QCOMPARE(sheet.value(QStringLiteral("freeze")).toString(), QStringLiteral("A%1").arg(kHeadingRow + 2));

        // The legends: titles, then code and text of each line.
        QMap<QString, QStringList> legends;
        QString current;
        const QVector<QJsonArray> legendRows = Book::rows(book.sheet(QStringLiteral("Legendas")), kHeadingRow);
        for (const QJsonArray &row : legendRows) {
            if (row.isEmpty() || Book::text(row, 0).isEmpty())
                continue;
            if (Book::text(row, 0).startsWith(QStringLiteral("Legenda "))) {
                current = Book::text(row, 0);
                QVERIFY(Book::cell(row, 0).value(QStringLiteral("bold")).toBool());
                legends[current];
                continue;
            }
            QVERIFY2(Book::text(row, 1).startsWith(Book::text(row, 0) + QStringLiteral(" - ")),
                     qPrintable(Book::text(row, 1)));
            legends[current] << Book::text(row, 1);
        }
        QStringList titles{QStringLiteral("Legenda Habilitações")};
        if (conformePara)
            titles << QStringLiteral("Legenda Conforme Para");
        titles << QStringLiteral("Legenda Anomalias");
        QStringList gotTitles = legends.keys();
        std::sort(titles.begin(), titles.end());
        QCOMPARE(gotTitles, titles);
        for (auto &lines : legends)
            lines.sort();
        QCOMPARE(legends.value(QStringLiteral("Legenda Habilitações")), fx.legendHabilitacoes(siglas));
        QCOMPARE(legends.value(QStringLiteral("Legenda Anomalias")), fx.legendAnomalias(anomalias));
        if (conformePara)
            QCOMPARE(legends.value(QStringLiteral("Legenda Conforme Para")), fx.legendConformePara(status));
    }

    // A write that cannot be done leaves no file, partial or hidden, and an
    // existing file as it was, mode included; a new file gets the umask's mode.
    void failuresLeaveNothing()
    {
        QVERIFY(fx.prepare(Fixture::input(kLineBand)));
        QTemporaryDir dir;

        // Before any work: a folder that does not exist, a folder as the target.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.xlsx")));
        const struct {
            QString path, message;
        } early[] = {
            {dir.filePath(QStringLiteral("sumiu/mapa.xlsx")), QStringLiteral("não existe")},
            {dir.filePath(QStringLiteral("pasta.xlsx")), QStringLiteral("é uma pasta")},
        };
        for (const auto &c : early) {
            try {
                R08Spreadsheet::save(fx.data(), c.path);
                QFAIL("written");
            } catch (const R08Error &e) {
                QVERIFY2(e.message().contains(c.message), qPrintable(e.message()));
            }
        }
        QCOMPARE(dirEntries(dir.path()), QStringLiteral("pasta.xlsx"));

        // During the write: the disk refuses the bytes (a file size limit)
        // over an existing file.
        const QString target = dir.filePath(QStringLiteral("mapa.xlsx"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the spreadsheet of yesterday");
        }
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        struct rlimit before {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 2048;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString message;
        try {
            R08Spreadsheet::save(fx.data(), target);
        } catch (const R08Error &e) {
            message = e.message();
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY2(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + target),
                 qPrintable(message));
        QCOMPARE(dirEntries(dir.path()), QStringLiteral("mapa.xlsx,pasta.xlsx"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the spreadsheet of yesterday"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);

        // The same write without the limit replaces it and keeps its mode;
        // a new file gets what the umask leaves.
        R08Spreadsheet::save(fx.data(), target);
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        const mode_t mask = ::umask(027);
        const QString fresh = dir.filePath(QStringLiteral("novo.xlsx"));
        R08Spreadsheet::save(fx.data(), fresh);
        ::umask(mask);
        QVERIFY(::stat(QFile::encodeName(fresh).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QCOMPARE(readBack(fresh).sheetNames(),
                 (QStringList{QStringLiteral("Mapeamento"), QStringLiteral("Resumo"), QStringLiteral("Legendas")}));
        QCOMPARE(dirEntries(dir.path()), QStringLiteral("mapa.xlsx,novo.xlsx,pasta.xlsx"));
    }
};

QTEST_MAIN(ReportsSpreadsheet)
#include "tst_reports_spreadsheet.moc"
