#pragma once
// Which captions of a window do not fit their controls: entries of a
// drop-down list wider than its text field, check and radio boxes narrower
// than their caption needs, tool buttons whose caption (and glyph above it)
// do not fit. Returns "objectName: caption" for each.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWidget>

inline QStringList clippedCaptions(const QWidget *window)
{
    QStringList clipped;
    const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    for (const QComboBox *box : window->findChildren<QComboBox *>()) {
        if (!box->isVisible())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                         box);
        const QFontMetrics metrics(box->font());
        for (int i = 0; i < box->count(); ++i)
            if (metrics.horizontalAdvance(box->itemText(i)) > field.width() - 2)
                clipped << box->objectName() + QStringLiteral(": ") + box->itemText(i);
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        const QFontMetrics metrics(button->font());
        bool fits = true;
        if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
            fits = button->width() >= button->sizeHint().width();
        } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
            fits = metrics.horizontalAdvance(plain(tool->text())) <= tool->width();
            if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                fits = fits && tool->iconSize().height() + 1 + metrics.height() <= tool->height();
        }
        if (!fits)
            clipped << button->objectName() + QStringLiteral(": ") + button->text();
    }
    return clipped;
}
