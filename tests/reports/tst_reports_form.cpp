// The report filter form driven as an operator drives it, against the small
// demo day: keys, the search dialogs (answered by a timer), the memo rules,
// the run's messages, print to a PDF file and the preview window.
#include "C_PesquisaGlobal7Report.h"
#include "Captions.h"
#include "ErrorDisplay.h"
#include "FormKeys.h"
#include "ModalDriver.h"
#include "R08Widgets.h"
#include "Report.h"
#include "ReportViewer.h"
#include "DbConnection.h"
#include "TestSession.h"
#include "U_Global_Library.h"
#include "DayOverview.h"
#include "U_Preview7.h"
#include "ViewerOutline.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace reportengine;

namespace {
using ModalDriver::answerMessageBox;
using ModalDriver::whenShown;

QStringList sqlColumn(const QString &sql)
{
    QSqlQuery q(TestSession::superuser());
    if (!q.exec(sql))
        qFatal("query failed: %s", qPrintable(q.lastError().text()));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void clearMemo(R08Memo *memo)
{
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
}
} // namespace

class TestR08Form : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void controlsAndShow();
    void keysMoveThroughControls();
    void escapeKeepsTheForm();
    void dateEditorHoldsRealDates_data();
    void dateEditorHoldsRealDates();
    void dateEditorCalendar();
    void memoExitLabels();
    void roomSearchWithF3();
    void destinationSearchCancelled();
    void lotSearchNeedsDate();
    void lotSearchPicksLotsOfTheDay();
    void memoLineNotInteger();
    void noDataMessage();
    void printToPdfFile();
    void previewWindow();
    void previewBusyCursorAndEscape();
    void lineCloseUpReadsEmissionFlag();
    void lockTimeoutKeepsTheFormUsable();

private:
    TF_RMapeamentoCamaraResfriamentoV6 *form = nullptr;
    QTemporaryDir tmp;
};

void TestR08Form::initTestCase()
{
    if (!TestSession::available())
        QSKIP("no test cluster");
    TestSession::connect();
}

void TestR08Form::cleanupTestCase()
{
    TestSession::disconnect();
}

void TestR08Form::init()
{
    clearLastApplicationError();
    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    typeDate(form->cxDateEditDataAbate, QStringLiteral("10/11/2026"));
}

void TestR08Form::cleanup()
{
    delete form;
    form = nullptr;
}

void TestR08Form::controlsAndShow()
{
    form->cxDateEditDataAbate->setDate(QDate());
    delete form;
    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    QCOMPARE(form->objectName(), QStringLiteral("F_RMapeamentoCamaraResfriamentoV6"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Linha Produção"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Data do Abate"));
    QCOMPARE(form->lblDestino->text(), QStringLiteral("Habilitação"));
    QCOMPARE(form->lblLote->text(), QStringLiteral("Lote"));
    QCOMPARE(form->lblCamara->text(), QStringLiteral("Câmara"));
    for (QLabel *l : {form->lblDestinos, form->txtLote, form->txtCamara})
        QCOMPARE(l->text(), QStringLiteral("<Todas>"));
    QCOMPARE(form->chkExibirConformePara->text(), QStringLiteral("Exibir Conforme Para"));
    QVERIFY(form->chkExibirConformePara->isChecked());
    QCOMPARE(form->chkExibirAssinatura->text(), QStringLiteral("Exibir Assinaturas"));
    QVERIFY(!form->chkExibirAssinatura->isChecked());
    QCOMPARE(form->cxDateEditDataAbate->date(), QDate::currentDate());
    QCOMPARE(form->cxDateEditDataAbate->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    QCOMPARE(clippedCaptions(form), QStringList());

    // The lines the login user may see, the session company's first, each group by name.
    const QStringList expected = sqlColumn(
        "select l.descricao from zovek_pcp.linha_producao l "
        "where l.ativa = 1 and l.tipo_processo = 'M' and exists (select 1 from zovek.usuario_empresa u "
        "where u.usuario = 'r08_app' and u.codigo_empresa = l.codigo_empresa) "
        "order by case when l.codigo_empresa = 1 then 1 else 2 end, l.descricao");
    QStringList shown;
    for (int i = 0; i < form->DBLookupComboBoxLinha->count(); ++i)
        shown << form->DBLookupComboBoxLinha->itemText(i);
    QCOMPARE(shown, expected);
    QCOMPARE(form->DBLookupComboBoxLinha->currentIndex(), 0);
    // Company 1 prints the emission date and classifies by band.
    QVERIFY(form->filters().ImprimiDataEmissao);
    QCOMPARE(form->filters().considerar_carcaca_A_AB, 1);
    QVERIFY(form->data().sqlResumoOriginal.join("\n").contains("/*FILTRO_ID_CAMARAS*/"));
}

void TestR08Form::keysMoveThroughControls()
{
    form->DBLookupComboBoxLinha->setFocus();
    const QList<QWidget *> order{form->cxDateEditDataAbate, form->edtDestinos,           form->edtLote,
                                 form->edtCamara,           form->chkExibirConformePara, form->chkExibirAssinatura};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Enter does not start a new line in a memo; Ctrl+Enter does.
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, "101");
    QTest::keyClick(form->edtCamara, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(form->edtCamara, "102");
    QCOMPARE(form->edtCamara->lines(), (QStringList{"101", "102"}));
}

// Esc has no role on the form: whatever control has the focus, and also
// once the preview has been left with Esc, the form stays open with every
// filter typed. Sair still closes it.
void TestR08Form::escapeKeepsTheForm()
{
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, "110");
    form->edtDestinos->setFocus();
    QTest::keyClicks(form->edtDestinos, "UE");
    QTest::mouseClick(form->chkExibirAssinatura, Qt::LeftButton);
    const auto filtersKept = [this] {
        return form->isVisible() && form->edtCamara->toPlainText() == QLatin1String("110")
               && form->edtDestinos->toPlainText() == QLatin1String("UE")
               && form->cxDateEditDataAbate->date() == QDate(2026, 11, 10) && form->chkExibirAssinatura->isChecked();
    };
    for (QWidget *control : QList<QWidget *>{form->DBLookupComboBoxLinha, form->cxDateEditDataAbate, form->edtDestinos,
                                             form->edtLote, form->edtCamara, form->chkExibirConformePara}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        QVERIFY2(filtersKept(), qPrintable(control->objectName()));
    }

    bool previewShown = false;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        previewShown = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(previewShown);
    QCOMPARE(CF_Preview7, nullptr);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Escape);
    QVERIFY(filtersKept());

    QTest::mouseClick(form->B_Sair, Qt::LeftButton);
    QVERIFY(!form->isVisible());
}

// The date editor is a calendar date editor in dd/mm/yyyy that holds only
// real dates. A date typed over the one shown (10/11/2026), with or without
// its slashes, is read whole: an impossible one is refused and the editor
// keeps its date; a real one is taken as typed, also where the month shown
// could not hold its day.
void TestR08Form::dateEditorHoldsRealDates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");
    const QDate kept(2026, 11, 10);
    QTest::newRow("31/02") << "31022026" << kept;
    QTest::newRow("31/02 with slashes") << "31/02/2026" << kept;
    QTest::newRow("29/02 of a common year") << "29022025" << kept;
    QTest::newRow("31/04") << "31042026" << kept;
    QTest::newRow("00/11") << "00112026" << kept;
    QTest::newRow("29/02 of a leap year") << "29022024" << QDate(2024, 2, 29);
    QTest::newRow("31/12 over November") << "31122026" << QDate(2026, 12, 31);
    QTest::newRow("3/2 with slashes") << "3/2/2026" << QDate(2026, 2, 3);
}

void TestR08Form::dateEditorHoldsRealDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    R08DateEdit *edit = form->cxDateEditDataAbate;
    QVERIFY(edit->calendarPopup());
    QCOMPARE(edit->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(edit->date(), QDate(2026, 11, 10));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab); // leave the editor
    QCOMPARE(edit->date(), expected);
    QCOMPARE(edit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
}

// The drop-down button opens a calendar on the editor's month; an empty
// editor opens it on the current month.
void TestR08Form::dateEditorCalendar()
{
    R08DateEdit *edit = form->cxDateEditDataAbate;
    QCalendarWidget *calendar = edit->calendarWidget();
    const QPoint button(edit->width() - 6, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, button);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), 2026);
    QCOMPARE(calendar->monthShown(), 11);
    calendar->window()->close();
    QTRY_VERIFY(!calendar->isVisible());

    form->cxDateEditDataAbate->setDate(QDate());
    QTest::mouseClick(edit, Qt::LeftButton, {}, button);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), QDate::currentDate().year());
    QCOMPARE(calendar->monthShown(), QDate::currentDate().month());
    calendar->window()->close();
    QVERIFY(!edit->date().isValid());
}

void TestR08Form::memoExitLabels()
{
    struct Case {
        R08Memo *memo;
        QLabel *label;
        QString empty;
    };
    for (const Case &c :
         {Case{form->edtDestinos, form->lblDestinos, "<Todas>"}, Case{form->edtLote, form->txtLote, "<Todos>"},
          Case{form->edtCamara, form->txtCamara, "<Todas>"}}) {
        c.memo->setFocus();
        QTest::keyClicks(c.memo, "1");
        QTest::keyClick(c.memo, Qt::Key_Tab);
        QCOMPARE(c.label->text(), QString());
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("1"));
        clearMemo(c.memo);
        QTest::keyClicks(c.memo, "   ");
        QTest::keyClick(c.memo, Qt::Key_Tab);
        QCOMPARE(c.label->text(), c.empty);
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("   ")); // the memo itself is left alone
    }
}

void TestR08Form::roomSearchWithF3()
{
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, "101");
    QStringList offered;
    QString sql;
    whenShown<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *dialog) {
        DataSet *rows = dialog->cdsMain();
        for (rows->first(); !rows->eof(); rows->next())
            offered << rows->value(QStringLiteral("Código")).toString();
        dialog->b_SelecionarTodosClick();
        dialog->B_OKClick();
    });
    QTest::keyClick(form->edtCamara, Qt::Key_F3);
    // Rooms of company 1 opened on the day, less the one already chosen.
    const QStringList expected = sqlColumn(
        "select c.codigo_camara from zovek_mat.camara c where c.tipo_camara = 'C' and c.codigo_camara <> 101 "
        "and exists (select 1 from zovek_mat.endereco_almoxarifado e join zovek_mat.almoxarifado a "
        "on a.codigo_almoxarifado = e.codigo_almoxarifado where e.id_camara = c.id_camara and a.codigo_empresa = 1) "
        "and exists (select 1 from zovek_pec.historico_abertura_camara h where h.id_camara = c.id_camara "
        "and h.data_abate = '2026-11-10') order by 1");
    QCOMPARE(offered, expected);
    QCOMPARE(form->edtCamara->lines(), QStringList{"101"} + expected);
    QCOMPARE(form->focusWidget(), form->edtCamara);
    QCOMPARE(form->txtCamara->text(), QString());
}

void TestR08Form::destinationSearchCancelled()
{
    form->edtDestinos->setFocus();
    QTest::keyClicks(form->edtDestinos, "UE");
    int offered = -1;
    whenShown<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *dialog) {
        offered = dialog->cdsMain()->recordCount();
        dialog->B_CancelaClick();
    });
    QTest::mouseClick(form->b_pesquisaDestino, Qt::LeftButton);
    // Active destinations of kind P (the dialog starts on the active ones), less UE.
    QCOMPARE(offered, sqlColumn("select count(*) from zovek_pec.destino_abate where tipo_destino = 'P' "
                                "and ativo = 1 and sigla <> 'UE'")
                          .first()
                          .toInt());
    QCOMPARE(form->edtDestinos->toPlainText(), QStringLiteral("UE"));
}

void TestR08Form::lotSearchNeedsDate()
{
    form->cxDateEditDataAbate->setFocus();
    QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_Delete);
    QVERIFY(!form->cxDateEditDataAbate->date().isValid());
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerMessageBox(&text, &icon);
    form->edtLote->setFocus();
    QTest::keyClick(form->edtLote, Qt::Key_F3);
    QCOMPARE(text, QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(form->edtLote->toPlainText(), QString());
}

void TestR08Form::lotSearchPicksLotsOfTheDay()
{
    QStringList offered;
    whenShown<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *dialog) {
        DataSet *rows = dialog->cdsMain();
        for (rows->first(); !rows->eof(); rows->next())
            offered << rows->value(QStringLiteral("Sequência")).toString();
        dialog->b_SelecionarTodosClick();
        dialog->B_OKClick();
    });
    QTest::mouseClick(form->btnLote, Qt::LeftButton);
    const QStringList expected = sqlColumn(
        "select l.sequencia from zovek_pec.lote_abate l join zovek_pec.ordem_compra_gado o "
        "on o.id_ordem_compra_gado = l.id_ordem_compra_gado where o.codigo_empresa = 1 "
        "and l.data = '2026-11-10' order by 1");
    QCOMPARE(offered, expected);
    QCOMPARE(form->edtLote->lines(), expected);
    QCOMPARE(form->txtLote->text(), QString());
}

void TestR08Form::memoLineNotInteger()
{
    form->edtLote->setFocus();
    QTest::keyClicks(form->edtLote, "12 ");
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerMessageBox(&text, &icon);
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QStringLiteral("'12 ' não é um valor inteiro válido."));
    QVERIFY(text.contains(QStringLiteral("'12 ' não é um valor inteiro válido.")));
    QVERIFY(!form->data().cds_Relatorio->isOpen());
    // The search button stops there too, without opening the dialog.
    clearLastApplicationError();
    answerMessageBox(&text);
    QTest::keyClick(form->edtLote, Qt::Key_F3);
    QCOMPARE(lastApplicationError(), QStringLiteral("'12 ' não é um valor inteiro válido."));
}

void TestR08Form::noDataMessage()
{
    typeDate(form->cxDateEditDataAbate, QStringLiteral("01/01/2020"));
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerMessageBox(&text, &icon);
    QTest::mouseClick(form->B_Imprime, Qt::LeftButton);
    QCOMPARE(text, QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "));
    QCOMPARE(icon, QMessageBox::Information);
    QVERIFY(form->data().cds_Relatorio->isOpen());
    QVERIFY(!form->data().cds_classificado->isOpen());
}

void TestR08Form::printToPdfFile()
{
    const QString pdf = tmp.filePath("print.pdf");
    Report *rel = form->ppRel();
    rel->setPrintDialogEnabled(false);
    rel->setPrinterOutputFile(pdf);
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, "110");
    QTest::mouseClick(form->B_Imprime, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(rel->deviceType(), DeviceType::Printer);
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("Mapeamento de Câmaras de Resfriamento")));
    QVERIFY(text.contains(QStringLiteral("10 - CÂMARA DE RESFRIAMENTO 10")));
    QVERIFY(!text.contains(QStringLiteral("1 - CÂMARA DE RESFRIAMENTO 01")));
}

void TestR08Form::previewWindow()
{
    bool shown = false, generated = false, spreadsheet = false;
    QStringList bars, roomsListed;
    bool overviewReady = false;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        shown = CF_Preview7 == w;
        // The form's window offers the spreadsheet of its rows.
        spreadsheet = !w->spreadsheetButton->isHidden() && w->saveSpreadsheetAction->isVisible();
        generated = QTest::qWaitFor([w] { return w->Executed; }, 20000);
        // Once the pages are made, the overview has a bar for every room they list.
        overviewReady = QTest::qWaitFor([w] { return !w->overview->chart()->data().bars.empty(); }, 5000);
        for (const OverviewData::Bar &bar : w->overview->chart()->data().bars)
            bars << bar.title;
        for (const reportengine::OutlineEntry &entry : w->outline->entries())
            if (entry.title != QLatin1String("Resumo") && !entry.title.startsWith(QLatin1String("Legenda ")))
                roomsListed << entry.title;
        w->close();
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(shown);
    QVERIFY(generated);
    QVERIFY(spreadsheet);
    QVERIFY(overviewReady);
    QCOMPARE(bars, roomsListed);
    QCOMPARE(CF_Preview7, nullptr);
    QCOMPARE(form->ppRel()->deviceType(), DeviceType::Screen);
    QVERIFY(!form->BotaoClicado);
}

// The form is busy (wait cursor) from the click until the preview has its
// first page; Esc in the preview at once closes it, and the form runs the
// report again afterwards.
void TestR08Form::previewBusyCursorAndEscape()
{
    bool busyBeforeFirstPage = false, idleWithFirstPage = false;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        if (w->ppViewer1->pageCount() == 0)
            busyBeforeFirstPage = QGuiApplication::overrideCursor()
                                  && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        else
            busyBeforeFirstPage = true; // page 1 was already there: nothing to see
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(busyBeforeFirstPage);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(CF_Preview7, nullptr);

    int pages = 0;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        idleWithFirstPage = QTest::qWaitFor([w] { return w->ppViewer1->pageCount() > 0; }, 10000)
                            && !QGuiApplication::overrideCursor();
        QVERIFY(QTest::qWaitFor([w] { return w->Executed; }, 20000));
        pages = w->ppViewer1->pageCount();
        w->close();
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(idleWithFirstPage);
    QVERIFY(pages > 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!form->BotaoClicado);
}

void TestR08Form::lineCloseUpReadsEmissionFlag()
{
    QCOMPARE(form->filters().considerar_carcaca_A_AB, 1);
    // Pick company 2's line (parameters 0/0) from the open list with the keyboard.
    const int index = form->DBLookupComboBoxLinha->findText(QStringLiteral("ABATE BOVINOS"), Qt::MatchExactly);
    QVERIFY(index > 0);
    form->DBLookupComboBoxLinha->setFocus();
    form->DBLookupComboBoxLinha->showPopup();
    QAbstractItemView *list = form->DBLookupComboBoxLinha->view();
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(form->DBLookupComboBoxLinha->currentIndex(), index);
    QCOMPARE(form->lineKeyValue(), 4.0);
    QTRY_VERIFY(!form->filters().ImprimiDataEmissao);
    QCOMPARE(form->filters().considerar_carcaca_A_AB, 1); // read only when the form was shown
}

// Another session holds the scratch table past the lock timeout: the box
// says what failed, the database's message is in its details, and the form
// runs the report once the lock is gone.
void TestR08Form::lockTimeoutKeepsTheFormUsable()
{
    qputenv("R08_LOCK_TIMEOUT", "2");
    Global_Library->DBXConnection->close(); // the next statement reconnects with it
    const auto restore = qScopeGuard([] {
        qunsetenv("R08_LOCK_TIMEOUT");
        Global_Library->DBXConnection->close();
    });
    QSqlDatabase locker = TestSession::superuser(QStringLiteral("r08-form-locker"));
    QVERIFY(locker.transaction());
    QSqlQuery lock(locker);
    QVERIFY(lock.exec(QStringLiteral("LOCK TABLE zovek.clausula_in IN ACCESS EXCLUSIVE MODE")));
    QString text, details;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        text = box->text();
        details = box->detailedText();
        box->accept();
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QVERIFY(locker.rollback());
    QCOMPARE(text, QStringLiteral("Não foi possível consultar o banco de dados."));
    QVERIFY2(details.contains(QStringLiteral("lock timeout")), qPrintable(details));
    QVERIFY(form->isVisible());
    QVERIFY(!form->BotaoClicado);

    bool shown = false;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        shown = true;
        w->close();
    });
    clearLastApplicationError();
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(shown);
}

QTEST_MAIN(TestR08Form)
#include "tst_reports_form.moc"
