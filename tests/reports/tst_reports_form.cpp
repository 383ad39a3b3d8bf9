// The report filter form driven as an operator drives it, against the small
// demo day: keys, the search dialogs (answered by a timer), the memo rules,
// the run's messages, print to a PDF file and the preview window.
#include "C_PesquisaGlobal7Report.h"
#include "Captions.h"
#include "ErrorDisplay.h"
#include "FocusMark.h"
#include "FormKeys.h"
#include "ModalDriver.h"
#include "QtLanguage.h"
#include "R08Widgets.h"
#include "Report.h"
#include "PageView.h"
#include "DbConnection.h"
#include "TestEnv.h"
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
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>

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
    void firstFocusAndTabOrder();
    void escapeKeepsTheForm();
    void typedDateIsTheDateTheRunUses_data();
    void typedDateIsTheDateTheRunUses();
    void tabAndEnterLeaveTheDateEditor_data();
    void tabAndEnterLeaveTheDateEditor();
    void dateEditorCalendar();
    void calendarKeys_data();
    void calendarKeys();
    void dateTypedAfterShiftTab();
    void memoExitLabels();
    void roomSearchWithF3();
    void destinationSearchCancelled();
    void lotSearchNeedsDate();
    void lotSearchPicksLotsOfTheDay();
    void memoLineNotInteger_data();
    void memoLineNotInteger();
    void noDataMessage();
    void printToPdfFile();
    void previewWindow();
    void previewBusyCursorAndEscape();
    void formDeletedWhilePreviewing();
    void lineCloseUpReadsEmissionFlag();
    void lockTimeoutKeepsTheFormUsable();

private:
    TF_RMapeamentoCamaraResfriamentoV6 *form = nullptr;
    QTemporaryDir tmp;
    // Qt's texts and the default locale as the plug-in sets them at start.
    std::unique_ptr<QTranslator> qtTranslation;
};

void TestR08Form::initTestCase()
{
    if (!TestSession::available())
        QFAIL(TestSession::MissingCluster);
    TestSession::connect();
    QtLanguage::useBrazilianPortuguese();
    qtTranslation = QtLanguage::loadQtTranslation();
    QVERIFY(qtTranslation);
    QCoreApplication::installTranslator(qtTranslation.get());
}

void TestR08Form::cleanupTestCase()
{
    qtTranslation.reset();
    TestSession::disconnect();
}

void TestR08Form::init()
{
    TestEnv::freshConfigHome();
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
    QCOMPARE(form->cxDateEditDataAbate->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(clippedCaptions(form), QStringList());

    // The lines the login user may see, the session company's first, each group by name.
    const QStringList expected = sqlColumn(
        QStringLiteral("select l.descricao from zovek_pcp.linha_producao l "
                       "where l.ativa = 1 and l.tipo_processo = 'M' and exists (select 1 from zovek.usuario_empresa u "
                       "where u.usuario = 'r08_app' and u.codigo_empresa = l.codigo_empresa) "
                       "order by case when l.codigo_empresa = 1 then 1 else 2 end, l.descricao"));
    QStringList shown;
    for (int i = 0; i < form->DBLookupComboBoxLinha->count(); ++i)
        shown << form->DBLookupComboBoxLinha->itemText(i);
    QCOMPARE(shown, expected);
    QCOMPARE(form->DBLookupComboBoxLinha->currentIndex(), 0);
    // Company 1 prints the emission date and classifies by band.
    QVERIFY(form->filters().ImprimiDataEmissao);
    QCOMPARE(form->filters().considerar_carcaca_A_AB, 1);
    QVERIFY(
        form->data().sqlResumoOriginal.join(QStringLiteral("\n")).contains(QStringLiteral("/*FILTRO_ID_CAMARAS*/")));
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
    QTest::keyClicks(form->edtCamara, QStringLiteral("101"));
    QTest::keyClick(form->edtCamara, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(form->edtCamara, QStringLiteral("102"));
    QCOMPARE(form->edtCamara->lines(), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
}

// A form just opened has the focus in the line list, marked by a frame;
// Tab goes through the controls in their order (the tool bar's speed
// buttons take no focus) and comes back to the list, Shift+Tab the other
// way; the frame follows.
void TestR08Form::firstFocusAndTabOrder()
{
    TF_RMapeamentoCamaraResfriamentoV6 fresh;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowActive(&fresh));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(fresh.DBLookupComboBoxLinha));
    QCOMPARE(fresh.focusMark()->marked(), static_cast<QWidget *>(fresh.DBLookupComboBoxLinha));
    QVERIFY(fresh.focusMark()->isVisible());
    const QList<QWidget *> order{fresh.DBLookupComboBoxLinha,
                                 fresh.cxDateEditDataAbate,
                                 fresh.edtDestinos,
                                 fresh.edtLote,
                                 fresh.edtCamara,
                                 fresh.chkExibirConformePara,
                                 fresh.chkExibirAssinatura,
                                 fresh.DBLookupComboBoxLinha};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
        QCOMPARE(fresh.focusMark()->marked(), order[i]);
        // The frame stands around the control.
        QCOMPARE(fresh.focusMark()->geometry().center(), order[i]->geometry().center());
    }
    for (int i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    for (QToolButton *button : {fresh.B_Visualiza, fresh.B_Imprime, fresh.B_Sair})
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

// Esc has no role on the form: whatever control has the focus, and also
// once the preview has been left with Esc, the form stays open with every
// filter typed. Sair still closes it.
void TestR08Form::escapeKeepsTheForm()
{
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, QStringLiteral("110"));
    form->edtDestinos->setFocus();
    QTest::keyClicks(form->edtDestinos, QStringLiteral("UE"));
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

// The date editor shows the date the run uses. A date typed over the one
// shown (10/11/2026), with or without its slashes, whole or only its day, is
// read when the editor is left: a real one is taken as typed, also where the
// month shown could not hold its day, and the run uses it; an impossible one
// stays as typed, framed in red with the tool tip "Data inválida", and
// Imprime refuses it with "Data do abate inválida.", the focus back in the
// date.
void TestR08Form::typedDateIsTheDateTheRunUses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("runDate"); // null: refused
    QTest::newRow("31/11") << "31112026"
                           << "31/11/2026" << QDate();
    QTest::newRow("31/02") << "31022026"
                           << "31/02/2026" << QDate();
    QTest::newRow("31/02 with slashes") << "31/02/2026"
                                        << "31/02/2026" << QDate();
    QTest::newRow("29/02 of a common year") << "29022025"
                                            << "29/02/2025" << QDate();
    QTest::newRow("31/04") << "31042026"
                           << "31/04/2026" << QDate();
    QTest::newRow("00/11") << "00112026"
                           << "00/11/2026" << QDate();
    QTest::newRow("day 31 alone over November") << "31"
                                                << "31/11/2026" << QDate();
    QTest::newRow("29/02 of a leap year") << "29022024"
                                          << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("31/12 over November") << "31122026"
                                         << "31/12/2026" << QDate(2026, 12, 31);
    QTest::newRow("3/2 with slashes") << "3/2/2026"
                                      << "03/02/2026" << QDate(2026, 2, 3);
    QTest::newRow("day 2 alone with its slash") << "2/"
                                                << "02/11/2026" << QDate(2026, 11, 2);
}

void TestR08Form::typedDateIsTheDateTheRunUses()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, runDate);
    R08DateEdit *edit = form->cxDateEditDataAbate;
    QVERIFY(edit->calendarPopup());
    QCOMPARE(edit->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(edit->date(), QDate(2026, 11, 10));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(form->focusWidget(), form->edtDestinos);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->date(), runDate);
    QCOMPARE(edit->hasInvalidDate(), runDate.isNull());
    QCOMPARE(edit->toolTip(), runDate.isNull() ? QStringLiteral("Data inválida") : QString());
    // Marked in red, or not, on its frame.
    const QImage look = edit->grab().toImage();
    const QColor frame = look.pixelColor(1, look.height() / 2);
    QCOMPARE(frame.red() > 180 && frame.green() < 60 && frame.blue() < 60, runDate.isNull());

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerMessageBox(&text, &icon);
    QTest::mouseClick(form->B_Imprime, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    if (runDate.isNull()) {
        QCOMPARE(text, QStringLiteral("Data do abate inválida."));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(form->focusWidget(), edit);
        QVERIFY(!form->data().cds_Relatorio->isOpen());
        QVERIFY(!form->BotaoClicado);
        // Back in the editor (the form active again), the text to mend is
        // still there, and typing replaces it.
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), shown);
        QVERIFY(edit->hasInvalidDate());
        QTest::keyClicks(edit, QStringLiteral("30112026"));
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->date(), QDate(2026, 11, 30));
        return;
    } else {
        // No half-carcass on those days: the run says so, for the date shown.
        QCOMPARE(text, QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "));
        QCOMPARE(form->filters().dataAbate, runDate);
    }
    QCOMPARE(edit->text(), shown);
}

// Tab, Shift+Tab and Enter leave the date editor at the first press, just
// entered or after a date was typed (the arrow keys move between its parts).
void TestR08Form::tabAndEnterLeaveTheDateEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("forward");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "" << true;
    QTest::newRow("Tab after a whole date") << int(Qt::Key_Tab) << 0 << "01112026" << true;
    QTest::newRow("Tab after the day") << int(Qt::Key_Tab) << 0 << "05" << true;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << false;
    QTest::newRow("Shift+Tab after a whole date")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "01112026" << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "" << true;
    QTest::newRow("Enter after a whole date") << int(Qt::Key_Return) << 0 << "01112026" << true;
    QTest::newRow("Enter after the month") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "0512" << true;
}

void TestR08Form::tabAndEnterLeaveTheDateEditor()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(bool, forward);
    R08DateEdit *edit = form->cxDateEditDataAbate;
    form->DBLookupComboBoxLinha->setFocus();
    QTest::keyClick(form->DBLookupComboBoxLinha, Qt::Key_Tab);
    QCOMPARE(form->focusWidget(), edit);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form->focusWidget(),
             forward ? static_cast<QWidget *>(form->edtDestinos) : static_cast<QWidget *>(form->DBLookupComboBoxLinha));
    QString expected = QStringLiteral("10/11/2026");
    for (int i = 0; i < typed.size(); ++i)
        expected[QList<int>{0, 1, 3, 4, 6, 7, 8, 9}.at(i)] = typed.at(i);
    QCOMPARE(edit->text(), expected);
    QCOMPARE(edit->date(), QDate::fromString(expected, QStringLiteral("dd/MM/yyyy")));

    // Inside the editor the arrow keys go from part to part: the month is
    // typed over after Right from the day.
    QTest::keyClick(form->edtDestinos, Qt::Key_Backtab, Qt::ShiftModifier);
    if (forward) {
        QCOMPARE(form->focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClicks(edit, QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->text().mid(2), QStringLiteral("/12/2026"));
    }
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
    // In Portuguese: the month's name and the weekdays.
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("novembro"));
    auto *days = calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QStringList weekdays;
    for (int column = 0; column < days->model()->columnCount(); ++column)
        weekdays << days->model()->index(0, column).data().toString();
    QVERIFY2(weekdays.contains(QStringLiteral("seg.")) || weekdays.contains(QStringLiteral("seg")),
             qPrintable(weekdays.join(QLatin1Char(' '))));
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

// F4 and Alt+Down drop the calendar down without changing the date; in it
// the arrow keys move the day and Enter takes it, Esc closes the calendar
// alone and leaves the date as it was.
void TestR08Form::calendarKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("inCalendar");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("F4, Right, Enter") << int(Qt::Key_F4) << 0 << int(Qt::Key_Right) << QDate(2026, 11, 11);
    QTest::newRow("Alt+Down, Down, Enter")
        << int(Qt::Key_Down) << int(Qt::AltModifier) << int(Qt::Key_Down) << QDate(2026, 11, 17);
    QTest::newRow("F4, Esc") << int(Qt::Key_F4) << 0 << int(Qt::Key_Escape) << QDate(2026, 11, 10);
}

void TestR08Form::calendarKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, inCalendar);
    QFETCH(QDate, expected);
    R08DateEdit *edit = form->cxDateEditDataAbate;
    QCalendarWidget *calendar = edit->calendarWidget();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(calendar->isVisible());
    QCOMPARE(edit->date(), QDate(2026, 11, 10));
    QCOMPARE(calendar->selectedDate(), QDate(2026, 11, 10));
    // The calendar has the keys while it is open.
    QWidget *days = calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key(inCalendar));
    if (inCalendar != Qt::Key_Escape)
        QTest::keyClick(days, Qt::Key_Return);
    QVERIFY(!calendar->isVisible());
    QVERIFY(form->isVisible());
    QCOMPARE(edit->date(), expected);
    QCOMPARE(edit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
}

// Coming back into the date with Shift+Tab, a whole date typed is that
// date (Qt's editor had the year selected, and the digits went there).
void TestR08Form::dateTypedAfterShiftTab()
{
    R08DateEdit *edit = form->cxDateEditDataAbate;
    form->edtDestinos->setFocus();
    QTest::keyClick(form->edtDestinos, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
    QTest::keyClicks(edit, QStringLiteral("05122025"));
    QCOMPARE(edit->date(), QDate(2025, 12, 5));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->date(), QDate(2025, 12, 5));
    QCOMPARE(edit->text(), QStringLiteral("05/12/2025"));
}

void TestR08Form::memoExitLabels()
{
    struct Case {
        R08Memo *memo;
        QLabel *label;
        QString empty;
    };
    for (const Case &c : {Case{form->edtDestinos, form->lblDestinos, QStringLiteral("<Todas>")},
                          Case{form->edtLote, form->txtLote, QStringLiteral("<Todos>")},
                          Case{form->edtCamara, form->txtCamara, QStringLiteral("<Todas>")}}) {
        c.memo->setFocus();
        QTest::keyClicks(c.memo, QStringLiteral("1"));
        QTest::keyClick(c.memo, Qt::Key_Tab);
        QCOMPARE(c.label->text(), QString());
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("1"));
        clearMemo(c.memo);
        QTest::keyClicks(c.memo, QStringLiteral("   "));
        QTest::keyClick(c.memo, Qt::Key_Tab);
        QCOMPARE(c.label->text(), c.empty);
        QCOMPARE(c.memo->toPlainText(), QStringLiteral("   ")); // the memo itself is left alone
    }
}

void TestR08Form::roomSearchWithF3()
{
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, QStringLiteral("101"));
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
    const QStringList expected = sqlColumn(QStringLiteral(
        "select c.codigo_camara from zovek_mat.camara c where c.tipo_camara = 'C' and c.codigo_camara <> 101 "
        "and exists (select 1 from zovek_mat.endereco_almoxarifado e join zovek_mat.almoxarifado a "
        "on a.codigo_almoxarifado = e.codigo_almoxarifado where e.id_camara = c.id_camara and a.codigo_empresa = 1) "
        "and exists (select 1 from zovek_pec.historico_abertura_camara h where h.id_camara = c.id_camara "
        "and h.data_abate = '2026-11-10') order by 1"));
    QCOMPARE(offered, expected);
    QCOMPARE(form->edtCamara->lines(), QStringList{QStringLiteral("101")} + expected);
    QCOMPARE(form->focusWidget(), form->edtCamara);
    QCOMPARE(form->txtCamara->text(), QString());
}

void TestR08Form::destinationSearchCancelled()
{
    form->edtDestinos->setFocus();
    QTest::keyClicks(form->edtDestinos, QStringLiteral("UE"));
    int offered = -1;
    whenShown<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *dialog) {
        offered = dialog->cdsMain()->recordCount();
        dialog->B_CancelaClick();
    });
    QTest::mouseClick(form->b_pesquisaDestino, Qt::LeftButton);
    // Active destinations of kind P (the dialog starts on the active ones), less UE.
    QCOMPARE(offered, sqlColumn(QStringLiteral("select count(*) from zovek_pec.destino_abate where tipo_destino = 'P' "
                                               "and ativo = 1 and sigla <> 'UE'"))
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
        QStringLiteral("select l.sequencia from zovek_pec.lote_abate l join zovek_pec.ordem_compra_gado o "
                       "on o.id_ordem_compra_gado = l.id_ordem_compra_gado where o.codigo_empresa = 1 "
                       "and l.data = '2026-11-10' order by 1"));
    QCOMPARE(offered, expected);
    QCOMPARE(form->edtLote->lines(), expected);
    QCOMPARE(form->txtLote->text(), QString());
}

// A lot or room line that is not an integer: the error box names the field,
// nothing runs, and the focus goes to the memo with that line selected
// (not to the button pressed); the search button (F3) stops there too.
void TestR08Form::memoLineNotInteger_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("lot with a trailing blank, Visualiza") << "edtLote"
                                                          << "3\n12 "
                                                          << "Visualiza"
                                                          << "Lote: '12 ' não é um valor inteiro válido.";
    QTest::newRow("lot, Imprime") << "edtLote"
                                  << "Z"
                                  << "Imprime"
                                  << "Lote: 'Z' não é um valor inteiro válido.";
    QTest::newRow("lot, F3") << "edtLote"
                             << "4\n1O"
                             << "F3"
                             << "Lote: '1O' não é um valor inteiro válido.";
    QTest::newRow("room, Visualiza") << "edtCamara"
                                     << "101\n1O2\n103"
                                     << "Visualiza"
                                     << "Câmara: '1O2' não é um valor inteiro válido.";
    QTest::newRow("room, F3") << "edtCamara"
                              << "x"
                              << "F3"
                              << "Câmara: 'x' não é um valor inteiro válido.";
}

void TestR08Form::memoLineNotInteger()
{
    QFETCH(QString, memo);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, message);
    R08Memo *edit = form->findChild<R08Memo *>(memo);
    QVERIFY(edit);
    edit->setFocus();
    const QStringList lines = typed.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(edit, lines.at(i));
    }
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerMessageBox(&text, &icon, &title);
    bool searched = false;
    whenShown<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *dialog) {
        searched = true;
        dialog->B_CancelaClick();
    });
    if (action == QLatin1String("F3"))
        QTest::keyClick(edit, Qt::Key_F3);
    else
        QTest::mouseClick(action == QLatin1String("Imprime") ? form->B_Imprime : form->B_Visualiza, Qt::LeftButton);
    ModalDriver::cancelAll();
    QCOMPARE(text, message);
    QCOMPARE(icon, QMessageBox::Critical);
    // Titled with the form's caption, as its warnings are.
    QCOMPARE(title, QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    QCOMPARE(lastApplicationError(), message);
    QVERIFY(!searched);
    QVERIFY(!form->data().cds_Relatorio->isOpen());
    QVERIFY(!form->BotaoClicado);
    // The focus on the memo, the line to mend selected.
    QCOMPARE(form->focusWidget(), edit);
    const QString bad = message.section(QLatin1Char('\''), 1, 1);
    QCOMPARE(edit->textCursor().selectedText(), bad);
    QCOMPARE(edit->toPlainText(), lines.join(QLatin1Char('\n')));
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
    const QString pdf = tmp.filePath(QStringLiteral("print.pdf"));
    Report *rel = form->ppRel();
    rel->setPrintDialogEnabled(false);
    rel->setPrinterOutputFile(pdf);
    form->edtCamara->setFocus();
    QTest::keyClicks(form->edtCamara, QStringLiteral("110"));
    QTest::mouseClick(form->B_Imprime, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(rel->deviceType(), DeviceType::Printer);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("Mapeamento de Câmaras de Resfriamento")));
    QVERIFY(text.contains(QStringLiteral("10 - CÂMARA DE RESFRIAMENTO 10")));
    QVERIFY(!text.contains(QStringLiteral("1 - CÂMARA DE RESFRIAMENTO 01")));
}

// The preview of the form; "Salvar PDF..." proposes "R08 <line> <date>.pdf",
// first in the home folder, then in the folder last saved in, in a file
// dialog that speaks Portuguese; the status line says where the file went.
void TestR08Form::previewWindow()
{
    const QString line = form->DBLookupComboBoxLinha->currentText();
    QCOMPARE(line, QStringLiteral("ABATE BOVINOS - LINHA 1"));
    const QString proposed = QStringLiteral("R08 ABATE BOVINOS - LINHA 1 2026-11-10.pdf");
    QStringList folders, names, captions;
    const auto answerSaveDialog = [&](bool save) {
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&, save](QWidget *modal) {
                              auto *dialog = static_cast<QFileDialog *>(modal);
                              auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                              folders << QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
                              names << (name ? name->text() : QString());
                              // Qt's stock buttons speak Portuguese.
                              if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                                  for (QAbstractButton *b : buttons->buttons())
                                      captions << b->text().remove(QLatin1Char('&'));
                              if (!save) {
                                  QTest::keyClick(modal, Qt::Key_Escape);
                                  return;
                              }
                              dialog->setDirectory(tmp.path()); // as if picked in its list
                              name->setFocus();
                              QTest::keyClick(name, Qt::Key_Return);
                          });
    };
    bool shown = false, generated = false, spreadsheet = false;
    QStringList bars, roomsListed;
    bool overviewReady = false;
    QString status;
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
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("the preview window did not become active");
        answerSaveDialog(true);
        QTest::keyClick(w->NumEdit1, Qt::Key_S, Qt::ControlModifier);
        status = w->L_Status->text();
        answerSaveDialog(false);
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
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
    QCOMPARE(names, (QStringList{proposed, proposed}));
    QVERIFY2(captions.contains(QStringLiteral("Cancelar")) && captions.contains(QStringLiteral("Salvar")),
             qPrintable(captions.join(QLatin1Char(' '))));
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString saved = QFileInfo(tmp.path()).canonicalFilePath();
    QCOMPARE(folders, (QStringList{home, saved}));
    QVERIFY(QFile::exists(tmp.filePath(proposed)));
    QCOMPARE(status, QStringLiteral("Salvo em %1").arg(QDir(tmp.path()).filePath(proposed)));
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

// A modeless form closed by code while its preview runs: the form goes
// inside the preview's loop, taking the preview with it, and the action
// guard, the preview's run and the form's run end without touching what is
// gone (the sanitized run reads every access). The session is free after:
// the next form previews the report.
void TestR08Form::formDeletedWhilePreviewing()
{
    QPointer<TF_RMapeamentoCamaraResfriamentoV6> closing(form);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TCF_Preview7> preview;
    bool shown = false;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        preview = w;
        shown = true;
        closing->close();
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QVERIFY(shown);
    QTRY_VERIFY(closing.isNull());
    form = nullptr; // deleted with its window
    QTRY_VERIFY(preview.isNull());
    QCOMPARE(CF_Preview7, nullptr);
    QCOMPARE(lastApplicationError(), QString());
    QCOMPARE(Global_Library->DBXConnection->statementReading(), nullptr);

    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    typeDate(form->cxDateEditDataAbate, QStringLiteral("10/11/2026"));
    int pages = 0;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        QVERIFY(QTest::qWaitFor([w] { return w->Executed; }, 20000));
        pages = w->ppViewer1->pageCount();
        w->close();
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(pages > 1);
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
