// The base form's keyboard behaviour and provider-flag helpers, and the print
// form base's buttons, menu and guard, driven with real key presses and clicks.
#include "C_Global_Form7.h"
#include "C_Print_Form7.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "ModalDriver.h"
#include "SqlQuery.h"
#include "Report.h"
#include "TestSession.h"
#include "WindowSnapshots.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A control that records when it lost the focus, like the report form's
// list boxes refreshing their captions on exit.
class ExitRecorder : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Points at the counter shared with the form; it must be set before this control loses the
    // focus, because focusOutEvent reads through it unchecked.
    int *clock = nullptr;
    // The tick at which the focus left, or -1 while it never has.
    int exitedAt = -1;

protected:
    void focusOutEvent(QFocusEvent *e) override
    {
        // Takes the current tick and then advances it, so whatever is stamped next gets a larger
        // number. In guard the exit gets 0 and the preview that follows gets 1, which proves the
        // exit ran first.
        exitedAt = (*clock)++;
        QLineEdit::focusOutEvent(e);
    }
};

// A print form that counts its preview and print runs and records the sender and starting tick. It
// calls an optional hook inside each action, so tests can click or throw while the action is still
// running.
class ReportForm : public TCF_Print_Form7 {
public:
    // Shared with an ExitRecorder through its clock pointer, so both stamps come from one
    // sequence.
    int clock = 0;
    int previewRuns = 0;
    int printRuns = 0;
    // Stays -1 until a preview has run.
    int startedAt = -1;
    QObject *lastSender = nullptr;
    // Runs inside every preview and print. When empty, the actions only count.
    std::function<void()> during;

    // The base handler runs first, and the counters move only after it returns. A throw from the
    // hook therefore comes after previewRuns has already grown.
    void B_VisualizaClick(QObject *sender) override
    {
        TCF_Print_Form7::B_VisualizaClick(sender);
        ++previewRuns;
        startedAt = clock++;
        lastSender = sender;
        if (during)
            during();
    }
    // Unlike the preview, this does not call the base handler; it only counts, records and runs
    // the hook.
    void B_ImprimeClick(QObject *sender) override
    {
        ++printRuns;
        lastSender = sender;
        if (during)
            during();
    }
};

// A bare global form with a vertical layout set on its client panel; each test adds its controls
// to that layout.
struct Fixture {
    TCF_Global_Form7 form;
    QVBoxLayout *layout;
    explicit Fixture() { layout = new QVBoxLayout(form.ClientPanel()); }
    // Waits for activation because key clicks go to the focus widget, and the focus only lands in
    // an active window.
    void show()
    {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};
} // namespace

class TestForms : public QObject {
    Q_OBJECT
    bool db = false;

    // Builds a two-row dataset with fields id, Nome, valor and oculto, ordered by id. Callers
    // declare the query before the returned dataset, so the query outlives it.
    std::unique_ptr<DataSet> openRows(SqlQuery &query)
    {
        // Only Nome is quoted, which keeps its capital N; the case tests of the flag helpers
        // depend on that spelling.
        query.setSqlText(QStringLiteral("select 1 as id, 'a' as \"Nome\", 2.5 as valor, 0 as oculto "
                                        "union all select 2, 'b', 3.5, 0 order by 1"));
        auto ds = std::make_unique<DataSet>();
        ds->setQuery(&query);
        ds->open();
        return ds;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Decided once for the whole run. Tests that need the database then fail with
        // TestSession::MissingCluster instead of being skipped.
        db = TestSession::available();
        if (db)
            TestSession::connect();
    }
    void cleanupTestCase()
    {
        if (db)
            TestSession::disconnect();
    }
    // Clears the last application error before each test, so the guard's isEmpty check sees only
    // errors raised by that test.
    void init() { clearLastApplicationError(); }

    void looks()
    {
        TCF_Global_Form7 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
        QCOMPARE(form.Panel_ToolBar->height(), 37);
        QCOMPARE(form.Panel_TopToolBar->maximumHeight(), 5);
        QCOMPARE(form.ToolBar1->maximumHeight(), 30);
        QCOMPARE(form.Bevel_Panel->maximumHeight(), 3);
        QCOMPARE(form.Panel_Separator_1->maximumWidth(), 1);
        QCOMPARE(form.ToolBar1->actions().first(), form.Template_Separator1);
        QVERIFY(form.Template_Separator1->isSeparator());
        QCOMPARE(form.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
        // The base form's fixed starting size.
        QCOMPARE(form.size(), QSize(615, 335));
    }

    // Enter moves on like Tab and leaves no character behind.
    void enterMovesLikeTab_data()
    {
        // Each row names the kind of first control. "keypad" is a line edit that receives the
        // keypad Enter, and "grid" is a table over a plain item model.
        QTest::addColumn<QString>("kind");
        QTest::newRow("edit") << "edit";
        QTest::newRow("combo") << "combo";
        QTest::newRow("editable combo") << "editable combo";
        QTest::newRow("plain memo") << "memo";
        QTest::newRow("rich memo") << "rich memo";
        QTest::newRow("keypad enter") << "keypad";
        QTest::newRow("other grid") << "grid";
    }
    void enterMovesLikeTab()
    {
        QFETCH(QString, kind);
        Fixture f;
        QWidget *first = nullptr;
        QStandardItemModel model(2, 2);
        // The edit and keypad rows both start with the text "x", which must survive the key.
        if (kind == QLatin1String("edit") || kind == QLatin1String("keypad")) {
            first = new QLineEdit(QStringLiteral("x"));
        } else if (kind.endsWith(QLatin1String("combo"))) {
            auto *c = new QComboBox;
            c->addItems({QStringLiteral("um"), QStringLiteral("dois")});
            // Only the "editable combo" row gets an inner line edit, and that inner edit is where
            // the focus really goes.
            c->setEditable(kind.startsWith(QLatin1String("editable")));
            first = c;
        } else if (kind == QLatin1String("memo")) {
            first = new QPlainTextEdit(QStringLiteral("101"));
        } else if (kind == QLatin1String("rich memo")) {
            first = new QTextEdit(QStringLiteral("101"));
        } else {
            // A standard item model, as opposed to the DataSetModel in enterInDataGrid, so here
            // Enter has to leave the grid.
            auto *grid = new QTableView;
            grid->setModel(&model);
            first = grid;
        }
        auto *next = new QLineEdit;
        f.layout->addWidget(first);
        f.layout->addWidget(next);
        f.show();
        first->setFocus();
        // For the editable combo the focus lands on a child of first, so the key is sent to
        // whatever holds the focus.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target == first || first->isAncestorOf(target));
        // The keypad row sends Enter with the keypad modifier; every other row sends Return.
        QTest::keyClick(target, kind == QLatin1String("keypad") ? Qt::Key_Enter : Qt::Key_Return,
                        kind == QLatin1String("keypad") ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), next);
        // QPlainTextEdit does not derive from QTextEdit, so each of the two memo casts matches
        // only its own row. An unchanged text shows that the key was consumed rather than
        // inserted.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(first))
            QCOMPARE(memo->toPlainText(), QStringLiteral("101"));
        if (auto *memo = qobject_cast<QTextEdit *>(first))
            QCOMPARE(memo->toPlainText(), QStringLiteral("101"));
        if (auto *edit = qobject_cast<QLineEdit *>(first))
            QCOMPARE(edit->text(), QStringLiteral("x"));
    }

    // Ctrl+Enter reaches a memo as a line break; the focus stays.
    void ctrlEnterStartsLine_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::newRow("plain") << false;
        QTest::newRow("rich") << true;
    }
    void ctrlEnterStartsLine()
    {
        QFETCH(bool, rich);
        Fixture f;
        QWidget *memo = rich ? static_cast<QWidget *>(new QTextEdit) : new QPlainTextEdit;
        f.layout->addWidget(memo);
        f.layout->addWidget(new QLineEdit);
        f.show();
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("101"));
        // Sent between two typed runs: "101", then Ctrl+Return, then "102" must read "101\n102".
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("102"));
        const QString text = rich ? static_cast<QTextEdit *>(memo)->toPlainText()
                                  : static_cast<QPlainTextEdit *>(memo)->toPlainText();
        QCOMPARE(text, QStringLiteral("101\n102"));
        QCOMPARE(QApplication::focusWidget(), memo);
    }

    // In a data grid Enter moves the current column right, from the last one
    // back to the first (skipping hidden ones); the focus stays in the grid.
    void enterInDataGrid_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("hideLast");
        QTest::newRow("first to second") << 0 << 1 << false;
        // Column 3 is the last of the four fields, so Enter wraps from it to column 0.
        QTest::newRow("last wraps") << 3 << 0 << false;
        // With oculto hidden, column 2 is the last visible column, so it wraps to 0.
        QTest::newRow("hidden last skipped") << 2 << 0 << true;
    }
    void enterInDataGrid()
    {
        if (!db)
            QFAIL(TestSession::MissingCluster);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, hideLast);
        SqlQuery query;
        auto ds = openRows(query);
        DataSetModel model(ds.get());
        Fixture f;
        auto *grid = new QTableView;
        grid->setModel(&model);
        // Hidden only in the "hidden last skipped" row; in the other rows the column stays shown.
        grid->setColumnHidden(3, hideLast);
        f.layout->addWidget(grid);
        f.layout->addWidget(new QLineEdit);
        f.show();
        grid->setFocus();
        // Starts on the second row, so the row check below shows that Enter moves only the column.
        grid->setCurrentIndex(model.index(1, from));
        // The DataSetModel makes this grid count as data-aware, which is what turns Enter into a
        // column move.
        QVERIFY(TCF_Global_Form7::isDataAwareGrid(grid));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex().column(), to);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(QApplication::focusWidget(), grid);
    }

    // A message box owned by the form keeps its own Enter (its default button).
    void ownedMessageBoxKeepsEnter()
    {
        Fixture f;
        f.layout->addWidget(new QLineEdit);
        f.show();
        int answer = -1;
        // Registered before the box opens; the handler presses Return on the box itself.
        ModalDriver::whenMessageBox([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); });
        ModalDriver::Watchdog watchdog(5000);
        // Blocks until the handler answers. An answer of Ok shows that the box's default button
        // took the Return.
        answer = QMessageBox::information(&f.form, QStringLiteral("t"), QStringLiteral("m"));
        ModalDriver::cancelAll();
        QCOMPARE(answer, int(QMessageBox::Ok));
    }

    void setFlagKey_data()
    {
        QTest::addColumn<QStringList>("keys");
        // Per field, in order: id, Nome, valor, oculto. A matched key field gets InUpdate, InWhere
        // and InKey; every other field gets only InUpdate.
        QTest::addColumn<QList<int>>("flags"); // per field: id, Nome, valor, oculto
        const int upd = int(ProviderFlag::InUpdate), where = int(ProviderFlag::InWhere), key = int(ProviderFlag::InKey);
        QTest::newRow("one key") << QStringList{QStringLiteral("id")} << QList<int>{upd | where | key, upd, upd, upd};
        // "ID" misses the field id, while "Nome" matches exactly, so key names are compared
        // case-sensitively.
        QTest::newRow("case-sensitive") << QStringList{QStringLiteral("ID"), QStringLiteral("Nome")}
                                        << QList<int>{upd, upd | where | key, upd, upd};
        // An unknown key name is ignored without an error, unlike SetFlagField.
        QTest::newRow("unknown name") << QStringList{QStringLiteral("nada")} << QList<int>{upd, upd, upd, upd};
        QTest::newRow("empty list") << QStringList{} << QList<int>{upd, upd, upd, upd};
    }
    void setFlagKey()
    {
        if (!db)
            QFAIL(TestSession::MissingCluster);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, flags);
        SqlQuery query;
        auto ds = openRows(query);
        // oculto starts as Hidden with InWhere.
        ds->field(3)->setProviderFlags(ProviderFlag::Hidden | ProviderFlag::InWhere);
        // Unless oculto is listed as a key, its expected flags are Hidden alone: InWhere is
        // cleared and it gets no InUpdate.
        flags[3] = keys.contains(QStringLiteral("oculto")) ? flags[3] : int(ProviderFlag::Hidden);
        TCF_Global_Form7::SetFlagKey(ds.get(), keys);
        QList<int> actual;
        for (int i = 0; i < ds->fieldCount(); ++i)
            actual << int(ds->field(i)->providerFlags());
        QCOMPARE(actual, flags);
    }

    void setFlagField()
    {
        if (!db)
            QFAIL(TestSession::MissingCluster);
        SqlQuery query;
        auto ds = openRows(query);
        for (int i = 0; i < ds->fieldCount(); ++i)
            ds->field(i)->setRequired(true);
        const ProviderFlags hidden(ProviderFlag::Hidden);
        // "ID" and "nome" still reach id and Nome, so matching here ignores case. The flags are
        // replaced outright, and those fields stop being required.
        TCF_Global_Form7::SetFlagField(ds.get(), {QStringLiteral("ID"), QStringLiteral("nome")}, hidden);
        QCOMPARE(ds->field(0)->providerFlags(), hidden);
        QCOMPARE(ds->field(1)->providerFlags(), hidden);
        QVERIFY(!ds->field(0)->required() && !ds->field(1)->required());
        QVERIFY(ds->field(2)->required());
        // An unknown name fails after the names before it were changed.
        const ProviderFlags key(ProviderFlag::InKey);
        // Throws R08Error on "nada". "valor", listed before it, was already changed; "oculto",
        // listed after it, was left alone.
        QVERIFY_THROWS_EXCEPTION(
            R08Error, TCF_Global_Form7::SetFlagField(
                          ds.get(), {QStringLiteral("valor"), QStringLiteral("nada"), QStringLiteral("oculto")}, key));
        QCOMPARE(ds->field(2)->providerFlags(), key);
        QVERIFY(!ds->field(2)->required());
        QVERIFY(ds->field(3)->required());
        QVERIFY(ds->field(3)->providerFlags() != key);
    }

    void printFormParts()
    {
        TCF_Print_Form7 form;
        QCOMPARE(form.objectName(), QStringLiteral("CF_Print_Form7"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Relatorio"));
        QCOMPARE(form.B_Visualiza->text(), QStringLiteral("&Visualiza"));
        QCOMPARE(form.B_Imprime->text(), QStringLiteral("&Imprime"));
        QCOMPARE(form.B_Sair->text(), QStringLiteral("&Sair"));
        QCOMPARE(form.B_Visualiza->toolTip(), QStringLiteral("Exibir o relatório em vídeo"));
        QCOMPARE(form.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
        QCOMPARE(form.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
        QCOMPARE(form.B_Visualiza->size(), QSize(65, 26));
        QVERIFY(form.Template_Separator2->isSeparator());
        const QList<QAction *> items = form.Print_PopupMenu->actions();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0]->text(), QStringLiteral("&Visualiza"));
        QCOMPARE(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
        QCOMPARE(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QVERIFY(items[2]->isSeparator());
        QCOMPARE(items[3]->text(), QStringLiteral("&Sair"));
        QCOMPARE(items[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
        QPrinter printer;
        // PrintDialog1 builds its dialog over the given printer, with page ranges enabled.
        auto dialog = form.PrintDialog1(&printer);
        QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        // Tool bar order: the template separator, the strip panel, then ours.
        const QList<QAction *> bar = form.ToolBar1->actions();
        // Only the first tool bar entry is checked; it is the base form's template separator.
        QCOMPARE(bar.first(), form.Template_Separator1);
    }

    // The menu is no control's popup menu, so its shortcuts do nothing; its
    // items go through the buttons.
    void menuShortcutsInactive()
    {
        ReportForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(form.previewRuns + form.printRuns, 0);
        form.Visualiza1->trigger();
        form.Imprime1->trigger();
        QCOMPARE(form.previewRuns, 1);
        QCOMPARE(form.printRuns, 1);
        // Triggering a menu item calls the handler with the button as sender, not with the menu
        // action.
        QCOMPARE(form.lastSender, form.B_Imprime);
        form.Sair1->trigger();
        QVERIFY(!form.isVisible());
    }

    // The guard: the focused control's exit runs first; a click arriving while
    // an action runs (from inside it, or while it shows a modal box) does
    // nothing and shows nothing; after an error the buttons work again.
    void guard()
    {
        ReportForm form;
        auto *layout = new QVBoxLayout(form.ClientPanel());
        auto *memo = new ExitRecorder;
        // One clock for both objects, so the memo's exit and the preview's start can be compared.
        memo->clock = &form.clock;
        layout->addWidget(memo);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The memo holds the focus, so the mouse click on the button makes it leave.
        memo->setFocus();

        // BotaoClicado is set for as long as the action runs. Every nested click or trigger in
        // here must be refused, so the counts stay at one preview and no print.
        form.during = [&] {
            QVERIFY(form.BotaoClicado);
            form.B_Visualiza->click(); // re-entrant, from inside the action
            form.Visualiza1->trigger();
            form.B_Imprime->click();
        };
        QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(form.previewRuns, 1);
        QCOMPARE(form.printRuns, 0);
        QCOMPARE(memo->exitedAt, 0);
        QCOMPARE(form.startedAt, 1);
        QCOMPARE(form.lastSender, form.B_Visualiza);
        // The guard is cleared once the action returns.
        QVERIFY(!form.BotaoClicado);
        QVERIFY(lastApplicationError().isEmpty());

        // While the action waits in a modal box, clicks are refused.
        form.during = [&] {
            // The handler clicks both buttons while the information box is still open, then
            // accepts the box.
            ModalDriver::whenMessageBox([&](QWidget *box) {
                form.B_Imprime->click();
                form.B_Visualiza->click();
                static_cast<QMessageBox *>(box)->accept();
            });
            QMessageBox::information(&form, QStringLiteral("t"), QStringLiteral("aguarde"));
        };
        {
            ModalDriver::Watchdog watchdog(5000);
            // Starts a print, whose hook opens the box. Afterwards printRuns becomes 1 and
            // previewRuns stays at 1, so both clicks made inside the box were refused.
            form.B_Imprime->click();
        }
        QCOMPARE(form.printRuns, 1);
        QCOMPARE(form.previewRuns, 1);

        // An error: shown by the application's error display, guard cleared.
        // The box says what failed in Portuguese; the database's message is
        // in its details.
        form.during = [] { throw DatabaseError(QStringLiteral("ORA-00942: tabela não existe")); };
        QString boxText, boxDetails;
        ModalDriver::whenMessageBox([&](QWidget *box) {
            auto *messageBox = static_cast<QMessageBox *>(box);
            boxText = messageBox->text();
            boxDetails = messageBox->detailedText();
            messageBox->accept();
        });
        {
            ModalDriver::Watchdog watchdog(5000);
            form.B_Visualiza->click();
        }
        ModalDriver::cancelAll();
        QCOMPARE(boxText, QStringLiteral("Não foi possível consultar o banco de dados."));
        QCOMPARE(boxDetails, QStringLiteral("ORA-00942: tabela não existe"));
        // The application's last error is the box text and the database message joined by a
        // newline.
        QCOMPARE(lastApplicationError(),
                 QStringLiteral("Não foi possível consultar o banco de dados.\nORA-00942: tabela não existe"));
        QVERIFY(!form.BotaoClicado);
        form.during = nullptr;
        form.B_Visualiza->click();
        // The count is 3: the first preview, then the run that threw (it counted before its hook
        // threw), then this click.
        QCOMPARE(form.previewRuns, 3);
    }

    // A derived form may send the print button to its preview handler.
    void printButtonRebound()
    {
        ReportForm form;
        // EventoImprimeFilho redirects the print button to the preview handler. The print handler
        // never runs, and the sender stays the print button.
        form.EventoImprimeFilho = [&form](QObject *s) { form.B_VisualizaClick(s); };
        form.B_Imprime->click();
        QCOMPARE(form.previewRuns, 1);
        QCOMPARE(form.printRuns, 0);
        QCOMPARE(form.lastSender, form.B_Imprime);
    }

    // With R08_SCREENSHOT_DIR set, every window shown is saved once laid out;
    // names cannot leave the folder.
    void windowSnapshots()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("R08_SCREENSHOT_DIR", dir.path().toLocal8Bit());
        QVERIFY(WindowSnapshots::installFromEnvironment());
        TCF_Print_Form7 form;
        form.show();
        // The automatic snapshot is named after the form's objectName with the suffix -1.
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("CF_Print_Form7-1.png"))));
        QImage picture(dir.filePath(QStringLiteral("CF_Print_Form7-1.png")));
        QCOMPARE(picture.size(), form.size());
        // A pixel near the right edge of the white tool bar panel, read from the saved image,
        // shows that the picture was taken after layout and painting.
        QCOMPARE(picture.pixelColor(form.Panel_ToolBar->width() - 2, 2), QColor(Qt::white));
        form.close();
        QWidget odd;
        // The name contains slashes, dots and a space.
        odd.setObjectName(QStringLiteral("../../x y"));
        const QString file = WindowSnapshots::save(&odd, dir.path());
        QCOMPARE(QFileInfo(file).dir().absolutePath(), QDir(dir.path()).absolutePath());
        // "../../x y" becomes "_._.._x_y": both slashes, the space and the leading dot turn into
        // underscores. save() adds no -1 suffix, and the file lands directly in the folder.
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("_._.._x_y.png"));
        // Cleared here, since the variable was set for this test.
        qunsetenv("R08_SCREENSHOT_DIR");
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms_base.moc"
