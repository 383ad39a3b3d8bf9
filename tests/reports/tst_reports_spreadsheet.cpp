// The report as a spreadsheet, read back as a spreadsheet program reads it
// (openpyxl, through xlsx_dump.py): every half-carcass row against the
// tables, SISBOV as text, the red rendering cells, the summary and its
// totals, the legends, the filters in the header block and the document's
// properties, the options, writes that fail without touching anything
// (also in the temporary files, and through r08 report), the workbook
// written under the users' locale, and its print set-up.
#include "ContentFixture.h"

#include "Errors.h"
#include "R08Spreadsheet.h"
#include "SqlQuery.h"
#include "TestEnv.h"
#include "XlsxReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// False, with openpyxl's complaint (the exception, last line of its
// traceback), when it cannot read the file.
bool dump(const QString &path, Book *book, QString *error)
{
    QProcess p;
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {TestEnv::sourceDir() + QStringLiteral("/tests/reports/xlsx_dump.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QStringLiteral("xlsx_dump.py failed: ")
                 + QString::fromUtf8(p.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1);
        return false;
    }
    book->json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return true;
}

Book readBack(const QString &path)
{
    Book book;
    QString error;
    if (!dump(path, &book, &error))
        qFatal("%s", qPrintable(error));
    return book;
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

// The Mapeamento lines the tables call for, one per half-carcass as the
// pages list them (a room once per opening record): cells joined by '|',
// " [vermelho]" after a Conforme Para sent to rendering, which rendering
// counts.
QStringList wantedMapping(const Fixture &fx, int line, const QStringList &destinos, const QStringList &lotes,
                          const QStringList &camaras, bool conformePara, int *rendering)
{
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
    QStringList want;
    *rendering = 0;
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
                *rendering += x.graxaria == 1;
                want << cells.join(QLatin1Char('|'));
            }
        i = end;
    }
    return want;
}

// The lines of a Mapeamento table (rows below its heading row) in the same
// form, checking on the way that numbers are numbers, dates dates, and a
// SISBOV text.
void readMapping(const QVector<QJsonArray> &rows, int columns, bool conformePara, QStringList *got)
{
    for (int r = 1; r < rows.size(); ++r) {
        const QJsonArray &row = rows[r];
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << Book::text(row, c);
        if (conformePara) {
            const QJsonObject status = Book::cell(row, 9);
            const bool red = status.value(QStringLiteral("fill")).toString() == kRed;
            if (red)
                QCOMPARE(status.value(QStringLiteral("font")).toString(), QStringLiteral("FFFFFFFF"));
            if (red)
                cells.last() += QStringLiteral(" [vermelho]");
        }
        QCOMPARE(row.size(), columns);
        QCOMPARE(Book::type(row, 3), QStringLiteral("n"));
        QCOMPARE(Book::type(row, 4), QStringLiteral("n"));
        if (!Book::text(row, 1).isEmpty())
            QCOMPARE(Book::type(row, 1), QStringLiteral("d"));
        QCOMPARE(Book::type(row, 7), QStringLiteral("s"));
        QCOMPARE(Book::cell(row, 7).value(QStringLiteral("fmt")).toString(), QStringLiteral("@"));
        *got << cells.join(QLatin1Char('|'));
    }
}

// The headless command: R08_CLI, else the build's own.
QString r08Command()
{
    const QString named = qEnvironmentVariable("R08_CLI");
    return named.isEmpty() ? TestEnv::binaryDir() + QStringLiteral("/r08") : named;
}

// r08 report for line 1 on the demo day, writing the spreadsheet at path.
QStringList reportArguments(const QString &path)
{
    return {QStringLiteral("report"),
            QStringLiteral("--connection"),
            TestEnv::connectionFile(),
            QStringLiteral("--line"),
            QString::number(kLineBand),
            QStringLiteral("--date"),
            demoDate().toString(QStringLiteral("dd/MM/yyyy")),
            QStringLiteral("--xlsx"),
            path};
}

const QString kBrazil = QStringLiteral("pt_BR.UTF-8");

// What a process started in locale writes as its decimal point.
QString decimalPoint(const QString &locale)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("locale"), {QStringLiteral("decimal_point")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// "" once the users' locale can be started in, made with localedef when
// missing (it writes the system's locale archive, so only root can); else
// why it cannot.
QString brazilianLocaleProblem()
{
    if (decimalPoint(kBrazil) == QLatin1String(","))
        return {};
    if (::geteuid() != 0)
        return QStringLiteral("locale %1 missing; localedef needs root to make it").arg(kBrazil);
    QProcess make;
    make.start(QStringLiteral("localedef"),
               {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"), QStringLiteral("UTF-8"), kBrazil});
    make.waitForFinished(180000);
    if (decimalPoint(kBrazil) == QLatin1String(","))
        return {};
    return QStringLiteral("localedef could not make %1 (package locales): %2")
        .arg(kBrazil, QString::fromLocal8Bit(make.readAllStandardError()).trimmed());
}

enum Fault { FileSizeLimit, FullTemporaryFolder, FullTargetFolder };

// Runs the command (the arguments after the five) under a fault in a shell:
//   $1 limit|temporary|target  $2 bytes (the file size limit or the tmpfs' size)
//   $3 folder a tmpfs of that size is mounted on (temporary: TMPDIR; target: the target's folder), or ""
//   $4 the target, first written with the text of yesterday  $5 folder for what the run left:
//   status, stderr, listing (the target's folder), mode and a copy of the target (target.xlsx).
// Mount failing exits 97.
const char *const kFaultScript = R"sh(
fault=$1 bytes=$2 mountpoint=$3 target=$4 out=$5
shift 5
if [ -n "$mountpoint" ]; then
  mount -t tmpfs -o size="$bytes" r08-test "$mountpoint" || exit 97
fi
printf 'the spreadsheet of yesterday' > "$target" && chmod 640 "$target" || exit 98
case $fault in
  limit) trap '' XFSZ; ulimit -S -f $((bytes / 1024)) ;;
  temporary) export TMPDIR=$mountpoint ;;
esac
"$@" 2> "$out/stderr"
echo $? > "$out/status"
[ "$fault" = limit ] && ulimit -S -f unlimited
ls -A "$(dirname "$target")" | paste -sd, > "$out/listing"
stat -c %a "$target" > "$out/mode"
cp "$target" "$out/target.xlsx"
)sh";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class ReportsSpreadsheet : public QObject {
    Q_OBJECT
    Fixture fx;
    QTemporaryDir tmp;

    // The workbook of line 1's day, written once for the tests that only read it.
    QString dayWorkbook()
    {
        const QString path = tmp.filePath(QStringLiteral("dia.xlsx"));
        if (!QFileInfo::exists(path) && fx.prepare(Fixture::input(kLineBand)))
            R08Spreadsheet::save(fx.data(), path);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(fx.init()); }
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
        int rendering = 0;
        const QStringList want = wantedMapping(fx, line, destinos, lotes, camaras, conformePara, &rendering);
        QVERIFY(!want.isEmpty());
        QVERIFY(!conformePara || !destinos.isEmpty() || rendering > 0);

        const QJsonObject sheet = book.sheet(QStringLiteral("Mapeamento"));
        const QVector<QJsonArray> rows = Book::rows(sheet, kHeadingRow);
        const QStringList heads = conformePara ? kMappingHeadings : kMappingHeadings.mid(0, 9);
        QCOMPARE(headings(rows.value(0)), heads);
        QStringList got;
        readMapping(rows, int(heads.size()), conformePara, &got);
        if (QTest::currentTestFailed())
            return;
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

    void failedWritesLeaveNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("command"); // r08 report --xlsx; else R08Spreadsheet::save in this process
        QTest::addColumn<bool>("room");    // room enough: the same set-up writes the file
        QTest::newRow("temporaries over the file size limit") << int(FileSizeLimit) << false << false;
        QTest::newRow("temporaries over the file size limit, r08 report") << int(FileSizeLimit) << true << false;
        QTest::newRow("full temporary folder, r08 report") << int(FullTemporaryFolder) << true << false;
        QTest::newRow("temporary folder with room, r08 report") << int(FullTemporaryFolder) << true << true;
        QTest::newRow("full target folder, r08 report") << int(FullTargetFolder) << true << false;
        QTest::newRow("target folder with room, r08 report") << int(FullTargetFolder) << true << true;
    }

    // Each part of the workbook is written whole to a temporary file, then
    // deflated into the file, a tenth of its size: a file size limit or a
    // full temporary folder cuts a temporary file while the file itself
    // still fits. Any write that fails fails the whole: no file, an existing
    // one untouched, and the error said (r08 report exits 1).
    void failedWritesLeaveNothing()
    {
        QFETCH(int, fault);
        QFETCH(bool, command);
        QFETCH(bool, room);
        QVERIFY(fx.prepare(Fixture::input(kLineBand)));
        QTemporaryDir dir;
        qint64 fileSize = 0, largestPart = 0;
        {
            const QString reference = dir.filePath(QStringLiteral("referencia.xlsx"));
            R08Spreadsheet::save(fx.data(), reference);
            fileSize = QFileInfo(reference).size();
            for (const QJsonValue &size : readBack(reference).json.value(QStringLiteral("parts")).toObject())
                largestPart = std::max(largestPart, qint64(size.toDouble()));
            QVERIFY(QFile::remove(reference));
        }
        // Limits between the two, with a margin for the command's file.
        QVERIFY2(largestPart - fileSize > 8192, qPrintable(QStringLiteral("%1 / %2").arg(fileSize).arg(largestPart)));
        qint64 bytes = 0;
        switch (fault) {
        case FileSizeLimit:
            bytes = room ? 4 * largestPart : (fileSize + largestPart) / 2;
            break;
        case FullTemporaryFolder:
            bytes = room ? 4 * largestPart : largestPart / 2;
            break;
        case FullTargetFolder:
            bytes = room ? 4 * fileSize + 65536 : fileSize / 2;
            break;
        }

        const QString folder = dir.filePath(QStringLiteral("saida"));
        const QString report = dir.filePath(QStringLiteral("relato"));
        const QString temporaries = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(report) && QDir().mkpath(temporaries));
        const QString target = folder + QStringLiteral("/mapa.xlsx");
        const QByteArray yesterday("the spreadsheet of yesterday");
        int status = -1;
        QString message, listing;
        QByteArray content;
        int mode = 0;
        if (!command) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(yesterday) == yesterday.size());
            old.close();
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
            struct rlimit before {};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = before;
            limit.rlim_cur = rlim_t(bytes);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
            try {
                R08Spreadsheet::save(fx.data(), target);
                status = 0;
            } catch (const R08Error &e) {
                message = e.message();
                status = 1;
            }
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
            listing = dirEntries(folder);
            content = readAll(target);
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
            mode = int(st.st_mode & 07777);
            if (status == 0)
                QVERIFY(QFile::copy(target, report + QStringLiteral("/target.xlsx")));
        } else {
            const QString cli = r08Command();
            QVERIFY2(QFileInfo::exists(cli), qPrintable(cli));
            // The tmpfs lives in a mount namespace of the run's own.
            QStringList namespaceArgs;
            if (fault != FileSizeLimit) {
                namespaceArgs = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")}
                                                 : QStringList{QStringLiteral("-r"), QStringLiteral("-m")};
                QProcess probe;
                probe.start(QStringLiteral("unshare"), namespaceArgs + QStringList{QStringLiteral("true")});
                if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
                    || probe.exitCode() != 0)
                    QSKIP(qPrintable(QStringLiteral("no private mount namespace here (unshare %1): %2")
                                         .arg(namespaceArgs.join(QLatin1Char(' ')),
                                              QString::fromLocal8Bit(probe.readAllStandardError()).trimmed())));
            }
            const QString mountPoint = fault == FullTemporaryFolder ? temporaries
                                                                    : (fault == FullTargetFolder ? folder : QString());
            const QString faultName = fault == FileSizeLimit
                                          ? QStringLiteral("limit")
                                          : (fault == FullTemporaryFolder ? QStringLiteral("temporary")
                                                                          : QStringLiteral("target"));
            QStringList args{QStringLiteral("bash"),
                             QStringLiteral("-c"),
                             QString::fromUtf8(kFaultScript),
                             QStringLiteral("bash"),
                             faultName,
                             QString::number(bytes),
                             mountPoint,
                             target,
                             report,
                             cli};
            args += reportArguments(target);
            QProcess p;
            if (namespaceArgs.isEmpty())
                p.start(args.takeFirst(), args);
            else
                p.start(QStringLiteral("unshare"), namespaceArgs + args);
            QVERIFY(p.waitForFinished(180000));
            if (p.exitCode() == 97)
                QSKIP(qPrintable(QStringLiteral("a tmpfs cannot be mounted here: ")
                                 + QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            status = readAll(report + QStringLiteral("/status")).trimmed().toInt();
            message = QString::fromUtf8(readAll(report + QStringLiteral("/stderr"))).trimmed();
            listing = QString::fromUtf8(readAll(report + QStringLiteral("/listing"))).trimmed();
            content = readAll(report + QStringLiteral("/target.xlsx"));
            mode = readAll(report + QStringLiteral("/mode")).trimmed().toInt(nullptr, 8);
        }

        QCOMPARE(listing, QStringLiteral("mapa.xlsx"));
        QCOMPARE(mode, 0640);
        if (room) {
            QVERIFY2(status == 0, qPrintable(message));
            QCOMPARE(readBack(report + QStringLiteral("/target.xlsx")).sheetNames(),
                     (QStringList{QStringLiteral("Mapeamento"), QStringLiteral("Resumo"), QStringLiteral("Legendas")}));
        } else {
            QCOMPARE(status, 1);
            QVERIFY2(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + target),
                     qPrintable(message));
            QVERIFY2(!message.contains(QLatin1Char('\n')), qPrintable(message));
            QCOMPARE(content, yesterday);
        }
    }

    void damagedPartsAreFound_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("how");
        QTest::newRow("Mapeamento cut short") << QStringLiteral("xl/worksheets/sheet1.xml") << QStringLiteral("cut");
        QTest::newRow("a stretch of Mapeamento lost")
            << QStringLiteral("xl/worksheets/sheet1.xml") << QStringLiteral("hole");
        QTest::newRow("a stretch of Resumo lost")
            << QStringLiteral("xl/worksheets/sheet2.xml") << QStringLiteral("hole");
        QTest::newRow("a stretch of the texts lost")
            << QStringLiteral("xl/sharedStrings.xml") << QStringLiteral("hole");
        QTest::newRow("styles cut short") << QStringLiteral("xl/styles.xml") << QStringLiteral("cut");
        QTest::newRow("untouched") << QStringLiteral("none") << QString();
    }

    // The read-back that stands in for the temporary writes libxlsxwriter
    // does not check: a part cut short, or with a stretch lost (a write that
    // failed while later ones went on), is found in a package whose every
    // checksum is right.
    void damagedPartsAreFound()
    {
        QFETCH(QString, part);
        QFETCH(QString, how);
        const QString path = dayWorkbook();
        QVERIFY(QFileInfo::exists(path));
        const QString damaged = tmp.filePath(QStringLiteral("danificada.xlsx"));
        QProcess p;
        p.start(
            QStringLiteral("/usr/bin/python3"),
            {TestEnv::sourceDir() + QStringLiteral("/tests/reports/spreadsheet_damage.py"), path, damaged, part, how});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVector<QVector<int>> cells;
        for (const QJsonValue &sheet : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
            QVector<int> rows;
            for (const QJsonValue &count : sheet.toArray())
                rows << count.toInt();
            cells << rows;
        }
        QCOMPARE(cells.size(), 3);
        QCOMPARE(XlsxReadBack::problem(path, cells), QString());
        const QString problem = XlsxReadBack::problem(damaged, cells);
        if (part == QLatin1String("none"))
            QCOMPARE(problem, QString());
        else
            QVERIFY2(problem.startsWith(part), qPrintable(problem));
    }

    // The users' own locale writes decimal commas with the C library's
    // printf. The command started in it (QApplication takes the locale from
    // the environment) writes a workbook that a spreadsheet program reads,
    // the closing times with their time of day, and the same workbook as in
    // the C locale.
    void brazilianLocale()
    {
        const QString problem = brazilianLocaleProblem();
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
        const QString cli = r08Command();
        QVERIFY2(QFileInfo::exists(cli), qPrintable(cli));
        QTemporaryDir dir;
        QMap<QString, Book> books;
        for (const QString &locale : {kBrazil, QStringLiteral("C")}) {
            const QString path = dir.filePath(QStringLiteral("mapa-%1.xlsx").arg(locale));
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LANG"), locale);
            env.insert(QStringLiteral("LC_ALL"), locale);
            p.setProcessEnvironment(env);
            p.start(cli, reportArguments(path));
            QVERIFY(p.waitForFinished(180000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            QString error;
            QVERIFY2(dump(path, &books[locale], &error), qPrintable(locale + QStringLiteral(": ") + error));
        }
        const Book &book = books[kBrazil];

        int rendering = 0;
        const QStringList want = wantedMapping(fx, kLineBand, {}, {}, {}, true, &rendering);
        QStringList got;
        readMapping(Book::rows(book.sheet(QStringLiteral("Mapeamento")), kHeadingRow), int(kMappingHeadings.size()),
                    true, &got);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(got, want);
        // Closing times of the day, not midnight.
        const auto atTimeOfDay = [](const QString &line) {
            const QString closed = line.section(QLatin1Char('|'), 1, 1);
            return !closed.isEmpty() && !closed.endsWith(QStringLiteral("T00:00:00"));
        };
        QVERIFY(std::any_of(got.cbegin(), got.cend(), atTimeOfDay));
        // Widths, margins, counts: everything as in the C locale.
        QCOMPARE(book.json.value(QStringLiteral("sheets")),
                 books[QStringLiteral("C")].json.value(QStringLiteral("sheets")));
        QCOMPARE(book.json.value(QStringLiteral("custom")),
                 books[QStringLiteral("C")].json.value(QStringLiteral("custom")));
    }

    void printSetUp_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("titles"); // the rows printed on every page
        QTest::newRow("Mapeamento") << QStringLiteral("Mapeamento") << QStringLiteral("$8:$8");
        QTest::newRow("Resumo") << QStringLiteral("Resumo") << QStringLiteral("$8:$8");
        QTest::newRow("Legendas") << QStringLiteral("Legendas") << QString();
    }

    // Printed from a spreadsheet program, a sheet is landscape A4 as wide as
    // the page and as long as it takes, its table's heading row on every
    // page, and the page's number and the count in the footer.
    void printSetUp()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, titles);
        const QString path = dayWorkbook();
        QVERIFY(QFileInfo::exists(path));
        const QJsonObject print = readBack(path).sheet(sheet).value(QStringLiteral("print")).toObject();
        QCOMPARE(print.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
        QCOMPARE(print.value(QStringLiteral("paper")).toInt(), 9); // A4
        QVERIFY(print.value(QStringLiteral("fitToPage")).toBool());
        QCOMPARE(print.value(QStringLiteral("fitToWidth")).toInt(), 1);
        QCOMPARE(print.value(QStringLiteral("fitToHeight")).toInt(), 0); // as many pages as it takes
        QCOMPARE(print.value(QStringLiteral("titles")).toString(), titles);
        const QJsonObject footer = print.value(QStringLiteral("footer")).toObject();
        QCOMPARE(footer.value(QStringLiteral("center")).toString(), QStringLiteral("Página &P de &N"));
    }
};

QTEST_MAIN(ReportsSpreadsheet)
#include "tst_reports_spreadsheet.moc"
