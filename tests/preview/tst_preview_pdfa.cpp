// Every PDF the system writes is a document to keep, on the day of the
// test's cluster (the small day, and the typical day in a cluster of its
// own): "r08 report --pdf", "Salvar PDF..." in the preview (Ctrl+S, the file
// dialog answered with keys) and printing to a PDF file from the form (Alt+I,
// "Print to File (PDF)" and the file name picked in the print dialog with
// keys). PDFBox's Preflight accepts each as PDF/A-1b; the document
// information and the XMP packet say what the pages print (title, line and
// date, user, filters, emission); PDFBox's ExtractText reads the first page
// with the words pdftotext reads, spaces as spaces.
#include "ConnectionText.h"
#include "ContentFixture.h"
#include "ErrorDisplay.h"
#include "FileDialogKeys.h"
#include "FormKeys.h"
#include "ModalDriver.h"
#include "PageTexts.h"
#include "PageView.h"
#include "PdfBox.h"
#include "PdfMetadata.h"
#include "Report.h"
#include "TestEnv.h"
#include "TestSession.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace content;

namespace {
const QString Dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString Xmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const QString Pdf = QStringLiteral("http://ns.adobe.com/pdf/1.3/");

const QString Command = QStringLiteral("r08 report");
const QString CommandFiltered = QStringLiteral("r08 report, filtered");
const QString Saved = QStringLiteral("Salvar PDF...");
const QString Printed = QStringLiteral("print to file");

// The emission the forms' runs print, and so their documents' creation date.
QDateTime formPrintTime()
{
    return QDateTime(demoDate(), QTime(23, 59, 30));
}

QString squeezed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

QStringList words(const QString &text)
{
    QStringList list = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    list.sort();
    return list;
}

QString pdftotext(const QString &pdf, const QStringList &options)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString firstPage(const QString &pdf, const QString &mode = QStringLiteral("-layout"))
{
    return pdftotext(pdf, {mode, QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1")});
}

// Answers the print dialog: the last printer of the list, the PDF file Qt
// offers, and the file's name typed over the one proposed.
void answerPrintDialog(QWidget *dialog, const QString &path)
{
    QVERIFY(dialog->inherits("QPrintDialog"));
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(printers && file);
    printers->setFocus();
    QTest::keyClick(printers, Qt::Key_End);
    QCOMPARE(printers->currentIndex(), printers->count() - 1);
    QTRY_VERIFY(file->isEnabled());
    file->setFocus();
    QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(file, path);
    printers->setFocus();
    QTest::keyClick(printers, Qt::Key_Return);
}
} // namespace

class TestPreviewPdfA : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void preflightAcceptsEveryWriter();
    void metadataSaysWhatThePagesPrint_data();
    void metadataSaysWhatThePagesPrint();
    void textCopiesAsPrinted();

private:
    // The PDF the writer wrote, written the first time it is asked for.
    QString pdfOf(const QString &writer);
    void runCommand(const QString &pdf, const QStringList &filters);
    // Runs step inside a report form of the day, shown.
    void withForm(const std::function<void(TF_RMapeamentoCamaraResfriamentoV6 *)> &step);

    QTemporaryDir tmp;
    QMap<QString, QString> written;
    QStringList previewFirstPage; // the texts of page 1, as the preview made them
    QDateTime commandStarted, commandEnded;
};

void TestPreviewPdfA::initTestCase()
{
    TestEnv::freshConfigHome();
    if (!TestSession::available())
        QFAIL(TestSession::MissingCluster);
    TestSession::connect();
}

void TestPreviewPdfA::cleanupTestCase()
{
    ModalDriver::cancelAll();
    TestSession::disconnect();
}

void TestPreviewPdfA::runCommand(const QString &pdf, const QStringList &filters)
{
    QProcess process;
    process.start(TestEnv::binaryDir() + QStringLiteral("/r08"),
                  QStringList{QStringLiteral("report"), QStringLiteral("--connection"), TestEnv::connectionFile(),
                              QStringLiteral("--line"), QString::number(kLineBand), QStringLiteral("--date"),
                              demoDate().toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("--pdf"), pdf}
                      + filters);
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

void TestPreviewPdfA::withForm(const std::function<void(TF_RMapeamentoCamaraResfriamentoV6 *)> &step)
{
    clearLastApplicationError();
    auto form = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    typeDate(form->cxDateEditDataAbate, demoDate().toString(QStringLiteral("dd/MM/yyyy")));
    form->ppRel()->setPrintDateTime(formPrintTime());
    step(form.get());
    ModalDriver::cancelAll();
    QCOMPARE(lastApplicationError(), QString());
}

QString TestPreviewPdfA::pdfOf(const QString &writer)
{
    if (written.contains(writer))
        return written.value(writer);
    const QString pdf = tmp.filePath(
        QString(writer).replace(QRegularExpression(QStringLiteral("[^a-zA-Z]+")), QStringLiteral("-"))
        + QStringLiteral(".pdf"));
    if (writer == Command) {
        commandStarted = QDateTime::currentDateTime().addSecs(-1);
        runCommand(pdf, {});
        commandEnded = QDateTime::currentDateTime().addSecs(1);
    } else if (writer == CommandFiltered) {
        // The last room and its last lot, as the database has them.
        const QVector<Half> halves = Fixture().halves(kLineBand, demoDate());
        if (!halves.isEmpty())
            runCommand(pdf, {QStringLiteral("--rooms"), QString::number(halves.back().codigoCamara),
                             QStringLiteral("--lots"), QString::number(halves.back().lote)});
    } else if (writer == Saved) {
        withForm([&](TF_RMapeamentoCamaraResfriamentoV6 *form) {
            ModalDriver::whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
                QVERIFY(QTest::qWaitFor([w] { return w->Executed; }, 60000));
                previewFirstPage = textsOf(w->ppViewer1->pageModel(), 0);
                ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                                  [&](QWidget *modal) { answerFileDialog(modal, pdf); });
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                QCOMPARE(w->L_Status->text(), QStringLiteral("Salvo em %1").arg(pdf));
                w->close();
            });
            QTest::keyClick(form, Qt::Key_V, Qt::AltModifier);
        });
    } else {
        withForm([&](TF_RMapeamentoCamaraResfriamentoV6 *form) {
            ModalDriver::when([](QWidget *modal) { return modal->inherits("QPrintDialog"); },
                              [&](QWidget *modal) { answerPrintDialog(modal, pdf); });
            QTest::keyClick(form, Qt::Key_I, Qt::AltModifier);
        });
    }
    if (QFileInfo::exists(pdf))
        written.insert(writer, pdf);
    return written.value(writer);
}

// Preflight finds no error in any of them (one run of the validator).
void TestPreviewPdfA::preflightAcceptsEveryWriter()
{
    QStringList files;
    for (const QString &writer : {Command, CommandFiltered, Saved, Printed}) {
        files << pdfOf(writer);
        QVERIFY2(!files.back().isEmpty(), qPrintable(writer + QStringLiteral(": no file written")));
    }
    const QString rejected = PdfBox::rejected(files);
    QVERIFY2(rejected.isEmpty(), qPrintable(rejected));
}

void TestPreviewPdfA::metadataSaysWhatThePagesPrint_data()
{
    QTest::addColumn<QString>("writer");
    for (const QString &writer : {Command, CommandFiltered, Saved, Printed})
        QTest::newRow(qPrintable(writer)) << writer;
}

// Title, subject (line and date), author (the user), keywords (the filters)
// are what page 1 prints, the creation date is its emission, the language
// is Brazilian Portuguese; the XMP packet says the same.
void TestPreviewPdfA::metadataSaysWhatThePagesPrint()
{
    QFETCH(QString, writer);
    const QString pdf = pdfOf(writer);
    QVERIFY2(!pdf.isEmpty(), "no file written");
    QString error;
    const PdfMetadata::Document doc = PdfMetadata::read(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString page = firstPage(pdf).simplified();
    const QString rawPage = squeezed(firstPage(pdf, QStringLiteral("-raw")));

    QCOMPARE(doc.info.value(QStringLiteral("/Title")), QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    const QStringList keywords = doc.info.value(QStringLiteral("/Keywords")).split(QStringLiteral("; "));
    const QStringList captions{QStringLiteral("Linha Produção"), QStringLiteral("Data do Abate"),
                               QStringLiteral("Habilitação"), QStringLiteral("Lote"), QStringLiteral("Câmara")};
    QCOMPARE(keywords.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QVERIFY2(keywords[i].startsWith(captions[i] + QStringLiteral(": ")), qPrintable(keywords[i]));
        // The value as the header prints it, wherever it wraps.
        const QString value = keywords[i].mid(captions[i].size() + 2);
        QVERIFY2(!value.isEmpty() && rawPage.contains(squeezed(value)), qPrintable(keywords[i]));
    }
    QCOMPARE(keywords[1], QStringLiteral("Data do Abate: ") + demoDate().toString(QStringLiteral("dd/MM/yyyy")));
    if (writer == CommandFiltered)
        QVERIFY2(!keywords[3].contains(QStringLiteral("<Todas>")) && !keywords[4].contains(QStringLiteral("<Todas>")),
                 qPrintable(keywords.join(QLatin1Char('\n'))));
    QCOMPARE(doc.info.value(QStringLiteral("/Subject")), keywords.mid(0, 2).join(QStringLiteral("; ")));
    const QString author = doc.info.value(QStringLiteral("/Author"));
    QCOMPARE(author, TestSession::connectionText().value(QStringLiteral("USER NAME")));
    QVERIFY2(page.contains(QStringLiteral("Usuário: ") + author), qPrintable(page));
    QCOMPARE(doc.info.value(QStringLiteral("/Creator")), QStringLiteral("KORLEVAN Software R08"));
    QVERIFY(doc.info.value(QStringLiteral("/Producer")).contains(QStringLiteral("qpdf")));
    QCOMPARE(doc.language, QStringLiteral("pt-BR"));

    const QString creation = doc.info.value(QStringLiteral("/CreationDate"));
    QDateTime created = QDateTime::fromString(creation.mid(2, 14), QStringLiteral("yyyyMMddHHmmss"));
    QVERIFY2(created.isValid(), qPrintable(creation));
    if (writer == Saved || writer == Printed)
        QCOMPARE(created, formPrintTime());
    else if (writer == Command)
        QVERIFY2(created >= commandStarted && created <= commandEnded, qPrintable(creation));
    QVERIFY2(page.contains(QStringLiteral("Emissão: ") + created.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
             qPrintable(creation + QLatin1Char('\n') + page));

    const auto xmp = [&](const QString &ns, const QString &name) {
        return PdfMetadata::xmpValues(doc.xmp, ns, name).join(QLatin1Char('|'));
    };
    QCOMPARE(xmp(Dc, QStringLiteral("title")), doc.info.value(QStringLiteral("/Title")));
    QCOMPARE(xmp(Dc, QStringLiteral("description")), doc.info.value(QStringLiteral("/Subject")));
    QCOMPARE(xmp(Dc, QStringLiteral("creator")), author);
    QCOMPARE(xmp(Dc, QStringLiteral("subject")), keywords.join(QLatin1Char('|')));
    QCOMPARE(xmp(Dc, QStringLiteral("language")), QStringLiteral("pt-BR"));
    QCOMPARE(xmp(Pdf, QStringLiteral("Keywords")), doc.info.value(QStringLiteral("/Keywords")));
    QCOMPARE(xmp(Xmp, QStringLiteral("CreatorTool")), doc.info.value(QStringLiteral("/Creator")));
    QCOMPARE(QDateTime::fromString(xmp(Xmp, QStringLiteral("CreateDate")), Qt::ISODate), created);
}

// Page 1 as PDFBox reads it, through the fonts' text maps: the words
// pdftotext reads, separated by spaces, never a tab; and pdftotext reads
// every text the preview laid out on it.
void TestPreviewPdfA::textCopiesAsPrinted()
{
    const QString pdf = pdfOf(Saved);
    QVERIFY2(!pdf.isEmpty(), "no file written");
    QString error;
    const QString box = PdfBox::extractText(pdf, 1, 1, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!box.contains(QLatin1Char('\t')), qPrintable(box.left(400)));
    QVERIFY2(box.contains(QStringLiteral("Mapeamento de Câmaras de Resfriamento")), qPrintable(box.left(400)));
    const QString poppler = firstPage(pdf);
    QCOMPARE(words(box), words(poppler));
    QVERIFY(!previewFirstPage.isEmpty());
    for (const QString &text : std::as_const(previewFirstPage))
        for (const QString &line : text.split(QLatin1Char('\n')))
            QVERIFY2(poppler.simplified().contains(line.simplified()), qPrintable(line));
}

QTEST_MAIN(TestPreviewPdfA)
#include "tst_preview_pdfa.moc"
