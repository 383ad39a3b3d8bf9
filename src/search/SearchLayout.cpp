/*
 * Builds the widgets both search dialogs place at the top: a tool bar strip with OK, Cancela and
 * Localizar, and the search panel with a column box, an operator box, the word box and three case
 * options. Each builder returns its widgets in a plain struct for the dialog to copy; nothing is
 * connected here. The operator box is filled from SearchSql::operatorEntries, whose texts
 * Predicado later matches one by one.
 */
#include "SearchLayout.h"

#include "FormFonts.h"
#include "SearchSql.h"
#include "ToolBarStrip.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QRadioButton *radio(const QString &name, const QString &caption, QWidget *parent)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setFont(FormFonts::tahoma(9, true));
    return r;
}
} // namespace

QToolButton *searchToolButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                              const QIcon &glyph)
{
    // The strip button, then an 11-pixel bold font on top of its own.
    QToolButton *b = stripButton(parent, name, caption, hint, glyph);
    QFont f = b->font();
    f.setPixelSize(11);
    f.setBold(true);
    b->setFont(f);
    return b;
}

SearchToolBarParts buildSearchToolBar(QDialog *dialog)
{
    SearchToolBarParts p{};
    const ToolBarStrip strip = buildToolBarStrip(dialog, QStringLiteral("ToolBar2"), 29);
    p.Panel_ToolBar = strip.panel;
    p.Panel_TopToolBar = strip.topStrip;
    p.ToolBar2 = strip.toolBar;
    p.Bevel_Panel = strip.bevel;
    const QStyle *style = dialog->style();
    p.B_OK = searchToolButton(p.ToolBar2, QStringLiteral("B_OK"), QStringLiteral("&OK"), {},
                              style->standardIcon(QStyle::SP_DialogOkButton));
    p.B_Cancela = searchToolButton(p.ToolBar2, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {},
                                   style->standardIcon(QStyle::SP_DialogCancelButton));
    p.B_Localiza = searchToolButton(p.ToolBar2, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                    QStringLiteral("Localiza um registro"),
                                    style->standardIcon(QStyle::SP_FileDialogContentsView));
    // Starts disabled; Word_SearchChange enables it once the word box holds text.
    p.B_Localiza->setEnabled(false);
    // All three buttons share one fixed size, 65 by 28.
    for (QToolButton *b : {p.B_OK, p.B_Cancela})
        b->setFixedSize(65, 28);
    p.B_Localiza->setFixedSize(65, 28);
    p.ToolBar2->addWidget(p.B_OK);
    p.ToolBar2->addWidget(p.B_Cancela);
    p.ToolBar2->addSeparator();
    p.ToolBar2->addWidget(p.B_Localiza);
    return p;
}

SearchPanelParts buildSearchPanel(QDialog *dialog, int height)
{
    SearchPanelParts p{};
    p.Panel1 = new QFrame(dialog);
    p.Panel1->setObjectName(QStringLiteral("Panel1"));
    // The caller's height is fixed, so the panel never grows with the dialog.
    p.Panel1->setFixedHeight(height);
    // Tight spacing: the single-pick dialog is 506 wide, and its row of
    // boxes (145 + 81 + 196) and the case options must fit side by side.
    auto *h = new QHBoxLayout(p.Panel1);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);

    p.leftColumn = new QVBoxLayout;
    p.leftColumn->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    p.ComboBox1 = new QComboBox(p.Panel1);
    p.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    p.ComboBox1->setFixedWidth(145);
    p.ComboBox2 = new QComboBox(p.Panel1);
    p.ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    p.ComboBox2->setFixedWidth(81);
    p.ComboBox2->addItems(SearchSql::operatorEntries());
    p.Word_Search = new QLineEdit(p.Panel1);
    p.Word_Search->setObjectName(QStringLiteral("Word_Search"));
    p.Word_Search->setFixedWidth(196);
    row->addWidget(p.ComboBox1);
    row->addWidget(p.ComboBox2);
    row->addWidget(p.Word_Search);
    // The stretch keeps the three fixed-width boxes packed to the left.
    row->addStretch(1);
    p.leftColumn->addLayout(row);
    // Stretch factor 1 gives the left column all spare width; Panel3 keeps its size hint.
    h->addLayout(p.leftColumn, 1);

    p.Panel3 = new QFrame(p.Panel1);
    p.Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *r = new QVBoxLayout(p.Panel3);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(0);
    // The three radios share the parent Panel3, so they exclude one another.
    p.RadioMaiuscula = radio(QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"), p.Panel3);
    p.RadioMinuscula = radio(QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"), p.Panel3);
    p.RadioIdentico = radio(QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"), p.Panel3);
    // Maiúsculas starts checked, so caseOption starts as Upper.
    p.RadioMaiuscula->setChecked(true);
    r->addWidget(p.RadioMaiuscula);
    r->addWidget(p.RadioMinuscula);
    r->addWidget(p.RadioIdentico);
    h->addWidget(p.Panel3);
    return p;
}
