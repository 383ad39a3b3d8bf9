/*
 * Adapts a data set's rows for drawing in the search grids. SearchGridModel passes the source
 * model through unchanged except for one optional column, shown as a check box from its value and
 * written back to the data set through setMark. SearchRowDelegate picks each row's colours from
 * the view's current row and an active-flag field, and outlines the current cell while the view
 * has focus. RowIndicatorHeader is a fixed-width vertical header that marks the current row with a
 * triangle. The delegate and header read the view's currentIndex at paint time, so they change on
 * screen only when the view repaints.
 */
#include "SearchGrid.h"

#include "DataSet.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QTableView>

SearchGridModel::SearchGridModel(DataSet *dataSet, QObject *parent) : QIdentityProxyModel(parent), dataSet_(dataSet) {}

void SearchGridModel::setCheckColumn(int column)
{
    // A reset only when the column really changes: the flags, data and header of both the old and
    // the new column change at once.
    if (checkColumn_ == column)
        return;
    beginResetModel();
    checkColumn_ = column;
    endResetModel();
}

QVariant SearchGridModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == checkColumn_) {
        if (role == Qt::CheckStateRole) {
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            // Checked only when the trimmed text is exactly "1": " 1 " is checked; "0", "2", empty
            // or null are not.
            return (!v.isNull() && v.toString().trimmed() == QLatin1String("1")) ? Qt::Checked : Qt::Unchecked;
        }
        // The raw value is hidden so only the box shows.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QVariant();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QIdentityProxyModel::data(index, role);
}

void SearchGridModel::setMark(int row, int value)
{
    // Out-of-range rows, a missing check column or a missing data set are ignored without error.
    if (checkColumn_ < 0 || !dataSet_ || row < 0 || row >= dataSet_->recordCount())
        return;
    DataSetField *field = dataSet_->field(checkColumn_);
    // The cursor moves to row and stays there after the edit.
    dataSet_->setRecNo(row);
    dataSet_->edit();
    try {
        dataSet_->setValue(field->name(), value);
        dataSet_->post();
    } catch (...) {
        // On failure the edit is cancelled so the data set does not stay in edit state, then the
        // error goes to the caller.
        dataSet_->cancel();
        throw;
    }
    const QModelIndex i = index(row, checkColumn_);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole, Qt::DisplayRole});
}

bool SearchGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && index.column() == checkColumn_ && role == Qt::CheckStateRole) {
        // Compared with Qt::Checked, so a partly checked state writes 0.
        const bool checked = value.toInt() == Qt::Checked;
        setMark(index.row(), checked ? 1 : 0);
        return true;
    }
    // Every other cell or role is refused; the grid can change only the check column.
    return false;
}

Qt::ItemFlags SearchGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag, so views open no editor on any cell.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == checkColumn_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SearchGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == checkColumn_ && role == Qt::DisplayRole)
        return QString();
    // Other horizontal headers show the data set's field name at that index.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && dataSet_ && section < dataSet_->fieldCount())
        return dataSet_->field(section)->name();
    return QIdentityProxyModel::headerData(section, orientation, role);
}

SearchRowDelegate::SearchRowDelegate(QTableView *view, DataSet *dataSet)
    : QStyledItemDelegate(view), view_(view), dataSet_(dataSet)
{}

void SearchRowDelegate::rowColours(int row, QColor *text, QColor *background) const
{
    const QModelIndex current = view_->currentIndex();
    // The current row overrides all other colours: white text on selectedBackground.
    if (current.isValid() && current.row() == row) {
        *text = Qt::white;
        *background = selectedBackground();
        return;
    }
    *background = QColor();
    *text = Qt::black;
    // Without an active field or data set, every other row is black on the grid's background.
    if (activeField_.isEmpty() || !dataSet_)
        return;
    DataSetField *field = dataSet_->findField(activeField_);
    QString flag;
    if (field && row >= 0 && row < dataSet_->recordCount()) {
        const QVariant v = dataSet_->value(row, field->index());
        if (!v.isNull()) {
            const int type = v.metaType().id();
            if (type == QMetaType::Double || type == QMetaType::Float) {
                const double d = v.toDouble();
                // Whole doubles print without decimals, so 1.0 gives "1" and the row stays black;
                // 1.5 gives "1.5" and turns red. A null value or a field not found leaves flag
                // empty, which is red.
                flag = d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
            } else {
                flag = v.toString();
            }
        }
    }
    if (flag != QLatin1String("1"))
        *text = Qt::red;
}

void SearchRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    QColor text;
    QColor background;
    rowColours(index.row(), &text, &background);
    // The tick is drawn in the text's colour inside a white box: black,
    // also on the highlighted row, where white would vanish in the box.
    if (index.flags() & Qt::ItemIsUserCheckable)
        text = Qt::black;
    option->palette.setColor(QPalette::Text, text);
    // HighlightedText is set as well, so a style that draws the cell as selected still uses the
    // row's colour.
    option->palette.setColor(QPalette::HighlightedText, text);
    if (background.isValid()) {
        option->backgroundBrush = background;
        option->palette.setColor(QPalette::Highlight, background);
    } else {
        // Only the current row is drawn as selected.
        option->state &= ~QStyle::State_Selected;
    }
}

void SearchRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // Only the current cell of a focused view gets the frame.
    if (!view_->hasFocus() || index != view_->currentIndex())
        return;
    painter->save();
    painter->setPen(QPen(focusedCellFrame(), 2));
    painter->setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen stays inside the cell.
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

RowIndicatorHeader::RowIndicatorHeader(QTableView *view) : QHeaderView(Qt::Vertical, view), view_(view)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setFixedWidth(Width);
    setSectionResizeMode(QHeaderView::Fixed);
}

void RowIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // The plain section is drawn first for every row; the triangle is added only on the current
    // row.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || current.row() != logicalIndex)
        return;
    const QPointF centre = QRectF(rect).center();
    QPainterPath triangle;
    // A right-pointing triangle, 4 wide and 8 tall, centred in the section.
    triangle.moveTo(centre.x() - 2, centre.y() - 4);
    triangle.lineTo(centre.x() + 2, centre.y());
    triangle.lineTo(centre.x() - 2, centre.y() + 4);
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, Qt::black);
    painter->restore();
}
