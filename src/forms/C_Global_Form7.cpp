#include "C_Global_Form7.h"

#include "FocusMark.h"
#include "FormFonts.h"
#include "ToolBarStrip.h"
#include "WindowPlacement.h"

#include "Errors.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QChildEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Global_Form7"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    // Fixed single border; no context help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(FormFonts::standard());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    // Watch every control created from here on (children of children too).
    watch(this);

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    const ToolBarStrip strip = buildToolBarStrip(this, QStringLiteral("ToolBar1"), 30);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topStrip;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.bevel;

    // First item: the separator the derived forms' buttons follow.
    Template_Separator1 = ToolBar1->addSeparator();
    Template_Separator1->setObjectName(QStringLiteral("Template_Separator1"));
    Template_Separator1->setText(QStringLiteral("Template_Separator1"));
    Panel_Separator_1 = whitePanel(QStringLiteral("Panel_Separator_1"), ToolBar1);
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->addWidget(Panel_Separator_1);

    formLayout->addWidget(Panel_ToolBar);

    clientPanel_ = new QWidget(this);
    clientPanel_->setObjectName(QStringLiteral("ClientPanel"));
    formLayout->addWidget(clientPanel_, 1);

    setClientSize(615, 335);
    focusMark_ = new FocusMark(this);
}

TCF_Global_Form7::~TCF_Global_Form7() = default;

void TCF_Global_Form7::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TCF_Global_Form7::watch(QObject *object)
{
    object->installEventFilter(this);
}

void TCF_Global_Form7::showEvent(QShowEvent *event)
{
    // Controls reparented from elsewhere never announced themselves as new
    // children of a watched object; make sure each one is watched.
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets)
        watch(w);
    // Centred on the screen the operator works on, once: moved afterwards,
    // the form stays where it was put.
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        WindowPlacement::centre(this);
    }
    QDialog::showEvent(event);
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCF_Global_Form7::isDataAwareGrid(const QWidget *widget)
{
    auto *view = qobject_cast<const QTableView *>(widget);
    if (!view)
        return false;
    const QAbstractItemModel *model = view->model();
    while (model) {
        if (model->inherits("DataSetModel"))
            return true;
        auto *proxy = qobject_cast<const QAbstractProxyModel *>(model);
        model = proxy ? proxy->sourceModel() : nullptr;
    }
    return false;
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto *childEvent = static_cast<QChildEvent *>(event);
        if (childEvent->child() && childEvent->child() != this)
            watch(childEvent->child());
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        // Only the key as the focused control receives it: a key that a control
        // ignored travels up to its parents and must not be handled twice.
        // Dialogs and message boxes owned by this form keep their own keys.
        QWidget *focused = focusWidget();
        const bool propagated = focused && focused != target && target->isAncestorOf(focused);
        if (target->window() == this && !propagated)
            return FormKeyPress(target, static_cast<QKeyEvent *>(event));
    }
    return QDialog::eventFilter(watched, event);
}

bool TCF_Global_Form7::FormKeyPress(QWidget *target, QKeyEvent *event)
{
    if (!isEnterKey(event))
        return false;

    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl+Enter is the way to start a new line in a multi-line box.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(target)) {
            if (!plain->isReadOnly())
                plain->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
        if (auto *rich = qobject_cast<QTextEdit *>(target)) {
            if (!rich->isReadOnly())
                rich->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
        return false;
    }

    // The key press is delivered to the focused widget; a grid's viewport
    // forwards to the grid itself.
    QWidget *grid = target;
    if (!isDataAwareGrid(grid) && target->parentWidget() && isDataAwareGrid(target->parentWidget())
        && static_cast<QAbstractScrollArea *>(target->parentWidget())->viewport() == target)
        grid = target->parentWidget();

    if (isDataAwareGrid(grid)) {
        auto *view = static_cast<QTableView *>(grid);
        QAbstractItemModel *model = view->model();
        const int columns = model ? model->columnCount(view->rootIndex()) : 0;
        if (columns > 0) {
            QModelIndex current = view->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            // The next shown column to the right, from the last back to the first.
            int column = current.isValid() ? current.column() : -1;
            for (int step = 0; step < columns; ++step) {
                column = (column + 1) % columns;
                if (!view->isColumnHidden(column))
                    break;
            }
            if (model->rowCount(view->rootIndex()) > 0)
                view->setCurrentIndex(model->index(row, column, view->rootIndex()));
        }
        return false; // the grid still gets the key
    }

    focusNextChild();
    return true;
}

void TCF_Global_Form7::SetFlagKey(DataSet *dataSet, const QStringList &keys)
{
    for (int i = 0; i < dataSet->fieldCount(); ++i) {
        DataSetField *f = dataSet->field(i);
        if (keys.contains(f->name(), Qt::CaseSensitive))
            f->setProviderFlags(ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey);
        else
            f->setProviderFlags(f->providerFlags() & ~ProviderFlags(ProviderFlag::InWhere));
    }
}

void TCF_Global_Form7::SetFlagField(DataSet *dataSet, const QStringList &fields, ProviderFlags flags)
{
    for (const QString &name : fields) {
        DataSetField *f = dataSet->fieldByName(name); // throws for an unknown name
        f->setProviderFlags(flags);
        f->setRequired(false);
    }
}
