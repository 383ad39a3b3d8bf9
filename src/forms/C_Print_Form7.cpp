/*
 * Builds the report form's tool bar buttons and popup menu, and sends every preview and print
 * request through a one-at-a-time guard. A button click goes to GuardedVisualizaClick or
 * GuardedImprimeClick, which pass runAction the function then held in EventoVisualizaFilho or
 * EventoImprimeFilho; by default these call the virtual B_VisualizaClick and B_ImprimeClick. The
 * menu actions click the matching buttons, so they take the same guarded path. BotaoClicado is the
 * shared state: it is set while an action runs and cleared by a scope guard when the action
 * returns or throws.
 */
#include "C_Print_Form7.h"

#include "ErrorDisplay.h"
#include "Errors.h"
#include "FormFonts.h"
#include "Glyphs.h"
#include "ToolBarStrip.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QShortcutEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {
// Fixes the button at 65 by 26 pixels and copies the hint to the status tip. It appends the button
// to the bar, so the order of the calls is the order on the tool bar.
QToolButton *toolButton(const QString &name, const QString &caption, const QString &hint, const QIcon &glyph,
                        QToolBar *bar)
{
    QToolButton *button = stripButton(bar, name, caption, hint, glyph);
    button->setStatusTip(hint);
    button->setFixedSize(65, 26);
    button->setFont(FormFonts::standard(true));
    bar->addWidget(button);
    return button;
}
// Alt+V and Alt+I run their action at once: the button's mnemonic would
// otherwise show it pressed for a tenth of a second before clicking it.
class ImmediateMnemonic : public QObject {
public:
    using QObject::QObject;

protected:
    // Acts only on an unambiguous shortcut to an enabled button; anything else returns false and
    // gets Qt's normal handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()
            && button->isEnabled()) {
            button->click();
            return true;
        }
        return false;
    }
};
} // namespace

TCF_Print_Form7::TCF_Print_Form7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setObjectName(QStringLiteral("CF_Print_Form7"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Both buttons follow Template_Separator1 from the base form, giving the order Visualiza,
    // Imprime, separator, Sair.
    B_Visualiza = toolButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                             QStringLiteral("Exibir o relatório em vídeo"), Glyphs::preview(), ToolBar1);
    B_Imprime = toolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), Glyphs::printer(), ToolBar1);
    Template_Separator2 = ToolBar1->addSeparator();
    Template_Separator2->setObjectName(QStringLiteral("Template_Separator2"));
    B_Sair = toolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        style()->standardIcon(QStyle::SP_DialogCloseButton), ToolBar1);

    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    Visualiza1 = Print_PopupMenu->addAction(QStringLiteral("&Visualiza"));
    Visualiza1->setObjectName(QStringLiteral("Visualiza1"));
    Visualiza1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    Imprime1 = Print_PopupMenu->addAction(QStringLiteral("&Imprime"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = Print_PopupMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Sair1 = Print_PopupMenu->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    // Each menu action clicks its button instead of calling the handler, so menu requests meet the
    // same guard as button clicks.
    connect(Visualiza1, &QAction::triggered, this, [this] { Visualiza1Click(Visualiza1); });
    connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    // The actions are looked up when clicked, so a derived form's overrides
    // (and any rebinding done in its constructor) are the ones that run.
    EventoVisualizaFilho = [this](QObject *s) { B_VisualizaClick(s); };
    EventoImprimeFilho = [this](QObject *s) { B_ImprimeClick(s); };
    connect(B_Visualiza, &QToolButton::clicked, this, [this] { GuardedVisualizaClick(B_Visualiza); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { GuardedImprimeClick(B_Imprime); });
    connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    // One filter object serves both buttons; B_Sair does not get it, so its mnemonic keeps the
    // normal behaviour.
    auto *immediate = new ImmediateMnemonic(this);
    B_Visualiza->installEventFilter(immediate);
    B_Imprime->installEventFilter(immediate);

    // Clears the busy flag before any action can run.
    FormCreate();
}

TCF_Print_Form7::~TCF_Print_Form7() = default;

void TCF_Print_Form7::FormCreate()
{
    BotaoClicado = false;
}

// Empty defaults: a form that does not override them does nothing, but the guard still clears the
// focus and sets and resets the flag.
void TCF_Print_Form7::B_VisualizaClick(QObject *) {}

void TCF_Print_Form7::B_ImprimeClick(QObject *) {}

void TCF_Print_Form7::GuardedVisualizaClick(QObject *sender)
{
    runAction(sender, EventoVisualizaFilho);
}

void TCF_Print_Form7::GuardedImprimeClick(QObject *sender)
{
    runAction(sender, EventoImprimeFilho);
}

void TCF_Print_Form7::runAction(QObject *sender, const NotifyEvent &action)
{
    runGuarded(
        [&] {
            // Take the focus away first, so the focused control's exit
            // handling (e.g. a list box refreshing its caption) runs before
            // the action reads the controls.
            if (QWidget *focused = focusWidget())
                focused->clearFocus();
            // Throwing before the scope guard exists means this refused request leaves the flag
            // alone, so the running action still holds it.
            if (BotaoClicado)
                throw SilentAbort();
            BotaoClicado = true;
            // The action's nested loops (the preview, the waiting box, the
            // print dialog) may see the form deleted (a modeless form closed
            // by code): the flag is then gone with it.
            const QPointer<TCF_Print_Form7> self(this);
            // Made only after the flag is set, so it clears only what this call set; it runs
            // whether the action returns or throws.
            const auto reset = qScopeGuard([self] {
                if (self)
                    self->BotaoClicado = false;
            });
            // An action a derived form left empty is skipped; the flag is still set and cleared.
            if (action)
                action(sender);
        },
        this);
}

void TCF_Print_Form7::B_SairClick(QObject *)
{
    close();
}

// Same effect as B_SairClick.
void TCF_Print_Form7::ToolButton6Click(QObject *)
{
    close();
}

std::unique_ptr<QPrintDialog> TCF_Print_Form7::PrintDialog1(QPrinter *printer, QWidget *parent)
{
    // Without a parent the dialog belongs to this form; the caller must keep printer alive while
    // the dialog exists.
    auto dialog = std::make_unique<QPrintDialog>(printer, parent ? parent : this);
    dialog->setObjectName(QStringLiteral("PrintDialog1"));
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog;
}

void TCF_Print_Form7::B_ConfiguraClick(QObject *)
{
    QPrinter printer;
    auto dialog = PrintDialog1(&printer);
    dialog->exec(); // the choice is not used
}

void TCF_Print_Form7::Visualiza1Click(QObject *)
{
    // QAbstractButton::click does nothing on a disabled button, so a disabled B_Visualiza also
    // blocks its menu entry.
    B_Visualiza->click();
}

void TCF_Print_Form7::Imprime1Click(QObject *)
{
    B_Imprime->click();
}

void TCF_Print_Form7::Sair1Click(QObject *)
{
    B_Sair->click();
}
