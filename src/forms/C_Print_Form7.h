#pragma once
// Base of the report forms: the tool bar actions "&Visualiza", "&Imprime" and
// "&Sair", a printer dialog, a popup menu mirroring the buttons, and a guard
// that refuses a second preview or print request while one is running.
//
// A derived form overrides B_VisualizaClick / B_ImprimeClick. The buttons are
// connected to the guarded handlers, which call EventoVisualizaFilho /
// EventoImprimeFilho; by default these dispatch to the virtual handlers. A
// derived form that wants B_Imprime to run its preview handler assigns
// EventoImprimeFilho in its constructor, e.g.
//     EventoImprimeFilho = [this](QObject *s) { B_VisualizaClick(s); };
#include "C_Global_Form7.h"

#include <functional>
#include <memory>

class QMenu;
class QPrintDialog;
class QPrinter;
class QToolButton;
namespace reportengine {
class Report;
}

class TCF_Print_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Print_Form7(QWidget *parent = nullptr);
    ~TCF_Print_Form7() override;

    // A preview or print action of this form is running.
    bool BotaoClicado = false;
    using NotifyEvent = std::function<void(QObject *sender)>;
    NotifyEvent EventoVisualizaFilho;
    NotifyEvent EventoImprimeFilho;

    QToolButton *B_Visualiza = nullptr;
    QToolButton *B_Imprime = nullptr;
    QAction *Template_Separator2 = nullptr; // separator in the tool bar
    QToolButton *B_Sair = nullptr;

    QMenu *Print_PopupMenu = nullptr; // not the popup menu of any control
    QAction *Visualiza1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N1 = nullptr; // menu separator
    QAction *Sair1 = nullptr;

    // The printer dialog, with the page range option enabled.
    std::unique_ptr<QPrintDialog> PrintDialog1(QPrinter *printer, QWidget *parent = nullptr);

public Q_SLOTS:
    virtual void B_VisualizaClick(QObject *sender);
    virtual void B_ImprimeClick(QObject *sender);
    void B_SairClick(QObject *sender);
    void ToolButton6Click(QObject *sender); // bound to no control
    void B_ConfiguraClick(QObject *sender); // bound to no control
    void Visualiza1Click(QObject *sender);
    void Imprime1Click(QObject *sender);
    void Sair1Click(QObject *sender);

protected:
    void FormCreate();

private:
    void GuardedVisualizaClick(QObject *sender);
    void GuardedImprimeClick(QObject *sender);
    void runAction(QObject *sender, const NotifyEvent &action);
};
