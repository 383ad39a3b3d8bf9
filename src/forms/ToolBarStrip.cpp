/*
 * Builds the white tool bar strip and its navy-captioned flat buttons. buildToolBarStrip stacks a
 * white top strip, the named tool bar and a sunken line in a fixed 37-pixel white panel.
 * setUpToolBarButton gives any tool button its name, caption, hint and glyph; stripButton does
 * this for a StripButton. StripButton paints the caption-under-glyph layout itself: the style
 * draws only the button's panel, then the glyph and the caption are drawn by hand.
 */
#include "ToolBarStrip.h"

#include <QFrame>
#include <QLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolBar>
#include <QVBoxLayout>

QFrame *whitePanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    // Without the auto-filled background, the white Window colour set in the palette below would
    // never be painted.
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
    // The panel's 37 pixels hold the 5-pixel top strip, the tool bar and the 3-pixel line. With
    // toolBarHeight 25, that leaves 4 pixels for the stretch above the line.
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
    // The style sheet is scoped by the tool bar's object name, so it reaches only this tool bar
    // and its buttons, not other tool bars in the window.
    s.toolBar->setStyleSheet(
        QStringLiteral("QToolBar#%1 { background: white; border: none; spacing: 0px; padding: 0px; }"
                       "QToolBar#%1 QToolButton { padding: 0px; margin: 0px; }")
            .arg(toolBarName));
    layout->addWidget(s.toolBar);

    // The stretch pushes the line down to the panel's bottom edge whatever the tool bar's height.
    layout->addStretch(1);
    s.bevel = new QFrame(s.panel);
    s.bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    s.bevel->setFrameShape(QFrame::HLine);
    s.bevel->setFrameShadow(QFrame::Sunken);
    s.bevel->setFixedHeight(3);
    layout->addWidget(s.bevel);
    return s;
}

void StripButton::paintEvent(QPaintEvent *event)
{
    if (toolButtonStyle() != Qt::ToolButtonTextUnderIcon) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The panel (raised under the mouse, sunk when pressed) as the style draws it.
    QStyleOptionToolButton panel = option;
    // The copy without text or icon makes the style draw only the frame, so the style's own glyph
    // and caption layout never shows under the hand-drawn ones.
    panel.text.clear();
    panel.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, panel);

    const QIcon::Mode mode = !isEnabled()                               ? QIcon::Disabled
                             : (option.state & QStyle::State_MouseOver) ? QIcon::Active
                                                                        : QIcon::Normal;
    const QSize glyph = iconSize();
    // The glyph is centred across the width, 1 pixel from the top. For a 26-pixel-wide button with
    // a 12-pixel glyph, it starts at x = 7 and ends at y = 12.
    const QRect glyphRect(QPoint((width() - glyph.width()) / 2, 1), glyph);
    icon().paint(&p, glyphRect, Qt::AlignCenter, mode);
    // The caption starts on the row right after the glyph (y = 13 in that example) and takes the
    // rest of the height.
    const QRect captionRect(0, glyphRect.bottom() + 1, width(), height() - glyphRect.bottom() - 1);
    // Whether the mnemonic's letter is underlined is left to the style, as it is for the style's
    // own buttons.
    const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) ? Qt::TextShowMnemonic
                                                                                         : Qt::TextHideMnemonic;
    p.drawItemText(captionRect, Qt::AlignHCenter | Qt::AlignTop | mnemonic, palette(), isEnabled(), text(),
                   QPalette::ButtonText);
}

QToolButton *setUpToolBarButton(QToolButton *button, const QString &name, const QString &caption, const QString &hint,
                                const QIcon &glyph, const QSize &glyphSize)
{
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true); // flat
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(glyph);
    button->setIconSize(glyphSize);
    return button;
}

QToolButton *stripButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                         const QIcon &glyph)
{
    // StripButton is what makes the caption-under-glyph layout drawn by hand; a plain QToolButton
    // would get the style's own layout.
    QToolButton *button = setUpToolBarButton(new StripButton(parent), name, caption, hint, glyph, QSize(12, 12));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128)); // navy
    button->setPalette(pal);
    // A speed button never takes the focus: Tab stays among the form's
    // controls, and its mnemonic (Alt+V...) still presses it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
