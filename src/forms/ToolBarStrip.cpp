#include "ToolBarStrip.h"

#include <QFrame>
#include <QLayout>
#include <QToolBar>
#include <QVBoxLayout>

QFrame *whitePanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    return panel;
}

ToolBarStrip buildToolBarStrip(QWidget *parent, const QString &toolBarName, int toolBarHeight)
{
    ToolBarStrip s;
    s.panel = whitePanel(QStringLiteral("Panel_ToolBar"), parent);
    s.panel->setFixedHeight(37);
    auto *layout = new QVBoxLayout(s.panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    s.topStrip = whitePanel(QStringLiteral("Panel_TopToolBar"), s.panel);
    s.topStrip->setFixedHeight(5);
    layout->addWidget(s.topStrip);

    s.toolBar = new QToolBar(s.panel);
    s.toolBar->setObjectName(toolBarName);
    s.toolBar->setFixedHeight(toolBarHeight);
    s.toolBar->setMovable(false);
    s.toolBar->setFloatable(false);
    s.toolBar->setIconSize(QSize(12, 12));
    s.toolBar->setContentsMargins(0, 0, 0, 0);
    s.toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    s.toolBar->layout()->setSpacing(0);
    s.toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    s.toolBar->setAutoFillBackground(true);
    s.toolBar->setStyleSheet(
        QStringLiteral("QToolBar#%1 { background: white; border: none; spacing: 0px; padding: 0px; }"
                       "QToolBar#%1 QToolButton { padding: 0px; margin: 0px; }")
            .arg(toolBarName));
    layout->addWidget(s.toolBar);

    layout->addStretch(1);
    s.bevel = new QFrame(s.panel);
    s.bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    s.bevel->setFrameShape(QFrame::HLine);
    s.bevel->setFrameShadow(QFrame::Sunken);
    s.bevel->setFixedHeight(3);
    layout->addWidget(s.bevel);
    return s;
}
