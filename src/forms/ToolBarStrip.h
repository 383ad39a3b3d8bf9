#pragma once
// The white tool bar strip across the top of the system's windows: a 37-pixel
// white panel holding a 5-pixel white top strip, the tool bar, and a line at
// its bottom. The base form and the search dialogs share it.
#include <QIcon>
#include <QSize>
#include <QString>
#include <QToolButton>

class QFrame;
class QToolBar;
class QWidget;

struct ToolBarStrip {
    QFrame *panel = nullptr;    // Panel_ToolBar
    QFrame *topStrip = nullptr; // Panel_TopToolBar
    QToolBar *toolBar = nullptr;
    QFrame *bevel = nullptr; // Bevel_Panel
};

// Builds the strip in parent; the tool bar gets toolBarName and toolBarHeight.
// The caller adds the strip's panel to its own layout and its items to the tool bar.
ToolBarStrip buildToolBarStrip(QWidget *parent, const QString &toolBarName, int toolBarHeight);

// A borderless panel with a white background.
QFrame *whitePanel(const QString &name, QWidget *parent);

// A flat tool button of the strip. With the caption under the glyph it lays
// the two out itself, the glyph at the top and the caption right under it:
// the style's own layout leaves a 26-pixel button too little room for a
// caption's descenders ("Imprime").
class StripButton : public QToolButton {
    Q_OBJECT
public:
    explicit StripButton(QWidget *parent = nullptr) : QToolButton(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The one builder of the system's tool bar buttons: names button, gives it
// its caption under the glyph and hint as its tool tip, and makes it flat.
QToolButton *setUpToolBarButton(QToolButton *button, const QString &name, const QString &caption, const QString &hint,
                                const QIcon &glyph, const QSize &glyphSize);

// A StripButton set up as above, with a 12-pixel glyph and a navy caption.
// The caller gives it its font and size.
QToolButton *stripButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                         const QIcon &glyph);
