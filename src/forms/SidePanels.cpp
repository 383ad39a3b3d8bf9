#include "SidePanels.h"

#include "PreviewSettings.h"

#include <QEvent>

SidePanels::SidePanels(QWidget *centre, QWidget *parent) : QSplitter(Qt::Horizontal, parent), centre_(centre)
{
    setObjectName(QStringLiteral("PaineisLaterais"));
    setChildrenCollapsible(false);
    setHandleWidth(5);
    addWidget(centre_);
    setStretchFactor(0, 1);
    connect(this, &QSplitter::splitterMoved, this, [this] { rememberWidths(); });
}

void SidePanels::addPanel(QWidget *panel, Side side, const QString &key, int width, int minimum, int maximum)
{
    panel->setMinimumWidth(minimum);
    panel->setMaximumWidth(maximum);
    insertWidget(indexOf(centre_) + (side == Side::Left ? 0 : 1), panel);
    setStretchFactor(indexOf(panel), 0);
    setStretchFactor(indexOf(centre_), 1);
    panels_.push_back({panel, key, qBound(minimum, PreviewSettings::panelWidth(key, width), maximum)});
    // A panel shown or hidden takes its width from the pages or gives it
    // back to them.
    panel->installEventFilter(this);
}

int SidePanels::panelWidth(const QWidget *panel) const
{
    const Panel *found = find(panel);
    return found ? found->width : 0;
}

SidePanels::Panel *SidePanels::find(const QWidget *widget)
{
    for (Panel &panel : panels_)
        if (panel.widget == widget)
            return &panel;
    return nullptr;
}

const SidePanels::Panel *SidePanels::find(const QWidget *widget) const
{
    return const_cast<SidePanels *>(this)->find(widget);
}

bool SidePanels::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        && find(static_cast<QWidget *>(watched)))
        fitPanels();
    return QSplitter::eventFilter(watched, event);
}

// Every panel shown at its own width, the pages with the rest; where the
// window is too narrow for that, the panels give way (down to their least
// width) so that the pages keep two fifths of it. The widths kept stay.
void SidePanels::fitPanels()
{
    // The handles beside the panel shown or hidden follow at once.
    refresh();
    int shown = 0, wanted = 0;
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->isHidden())
            continue;
        ++shown;
        if (const Panel *panel = find(widget(i)))
            wanted += panel->width;
    }
    const int total = width() - handleWidth() * qMax(0, shown - 1);
    const int room = total - qMax(centre_->minimumWidth(), total * 2 / 5);
    const double share = wanted > room && wanted > 0 ? double(qMax(0, room)) / wanted : 1.0;
    QList<int> widths = sizes();
    int left = total;
    for (int i = 0; i < count(); ++i) {
        if (const Panel *panel = find(widget(i))) {
            widths[i] = qMax(panel->widget->minimumWidth(), int(panel->width * share));
            if (!panel->widget->isHidden())
                left -= widths[i];
        }
    }
    widths[indexOf(centre_)] = qMax(centre_->minimumWidth(), left);
    setSizes(widths);
}

// The widths the operator dragged the panels to.
void SidePanels::rememberWidths()
{
    const QList<int> widths = sizes();
    for (Panel &panel : panels_) {
        if (panel.widget->isHidden())
            continue;
        const int shown = widths[indexOf(panel.widget)];
        if (shown > 0 && shown != panel.width) {
            panel.width = shown;
            PreviewSettings::savePanelWidth(panel.key, shown);
        }
    }
}
