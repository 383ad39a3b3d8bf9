#pragma once
// The parts both search dialogs share on screen: the white tool bar strip
// with OK / Cancela / Localizar, and the search panel (column, operator,
// word, case options).
#include <QString>

class QBoxLayout;
class QComboBox;
class QDialog;
class QFrame;
class QIcon;
class QLineEdit;
class QRadioButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

struct SearchToolBarParts {
    QFrame *Panel_ToolBar;
    QFrame *Panel_TopToolBar;
    QToolBar *ToolBar2;
    QFrame *Bevel_Panel;
    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza;
};

struct SearchPanelParts {
    QFrame *Panel1;
    QFrame *Panel3;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QLineEdit *Word_Search;
    QVBoxLayout *leftColumn; // below the search row (the situation boxes go here)
};

SearchToolBarParts buildSearchToolBar(QDialog *dialog);
SearchPanelParts buildSearchPanel(QDialog *dialog, int height);
QToolButton *searchToolButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                              const QIcon &glyph);
