#pragma once
// Root of the library's window forms: the white tool bar strip across the top,
// Enter moving through the controls like Tab, and the provider-flag helpers.
//
// Derived forms put their tool buttons on ToolBar1 and their own controls in
// ClientPanel (everything below the strip).
#include "DataSet.h"

#include <QDialog>
#include <QStringList>

class FocusMark;
class QFrame;
class QToolBar;
class QAction;
class QWidget;

class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget *parent = nullptr);
    ~TCF_Global_Form7() override;

    // Marks the fields whose names equal one of keys exactly (case-sensitive)
    // as the update key; every other field loses ProviderFlag::InWhere.
    static void SetFlagKey(DataSet *dataSet, const QStringList &keys);
    // Gives each named field (looked up without regard to case) exactly flags
    // and clears its required mark. An unknown name throws R08Error; the
    // fields named before it keep their new flags.
    static void SetFlagField(DataSet *dataSet, const QStringList &fields, ProviderFlags flags);

    // True when view is the system's data-aware grid: a QTableView whose
    // model (through any proxies) is a DataSetModel.
    static bool isDataAwareGrid(const QWidget *widget);

    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QToolBar *ToolBar1 = nullptr; // the form's tool bar
    QFrame *Bevel_Panel = nullptr;
    QWidget *Panel_Separator_1 = nullptr;   // one-pixel white line in the tool bar
    QAction *Template_Separator1 = nullptr; // separator in the tool bar

    // The area below the tool bar strip, where derived forms lay out their controls.
    QWidget *ClientPanel() const { return clientPanel_; }
    // The frame around the control that has the focus.
    FocusMark *focusMark() const { return focusMark_; }
    // Fixed client area (the form is not resizable).
    void setClientSize(int width, int height);

protected:
    // Key preview: sees every key pressed in any control of the form before
    // the control does. Returns true when the key was consumed.
    virtual bool FormKeyPress(QWidget *target, QKeyEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Esc has no role on these forms: a dialog would close on it and the
    // operator would lose what was typed. They close through their own
    // commands and the window's close button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watch(QObject *object);
    QWidget *clientPanel_ = nullptr;
    FocusMark *focusMark_ = nullptr;
    bool placed_ = false;
};
