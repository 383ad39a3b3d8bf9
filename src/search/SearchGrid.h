#pragma once
// Pieces of the search dialogs' grids: a read-only view model over the data
// set's model with an optional check-box column (the SEL mark), the cell
// delegate that colours the selected row and the inactive rows and frames
// the current cell while the grid has the focus, and the row indicator of
// the single-pick grid.
#include <QColor>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyledItemDelegate>

class DataSet;
class QTableView;

class SearchGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    SearchGridModel(DataSet *dataSet, QObject *parent = nullptr);

    // The column shown as a check box (checked when the value is 1); -1: none.
    void setCheckColumn(int column);
    int checkColumn() const { return checkColumn_; }

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Sets the check column's field of one row (edit and post in memory).
    void setMark(int row, int value);

private:
    DataSet *dataSet_;
    int checkColumn_ = -1;
};

class SearchRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SearchRowDelegate(QTableView *view, DataSet *dataSet);

    // Field holding the active flag; empty: every row is drawn in black.
    void setActiveField(const QString &name) { activeField_ = name; }
    QString activeField() const { return activeField_; }

    static QColor selectedBackground() { return QColor(10, 36, 106); }
    // Text and background colours of a row's cells; background invalid means
    // the grid's own.
    void rowColours(int row, QColor *text, QColor *background) const;

    // Marks the current cell while the grid has the focus.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static QColor focusedCellFrame() { return QColor(255, 200, 0); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QTableView *view_;
    DataSet *dataSet_;
    QString activeField_;
};

// The narrow column left of a grid's rows that points at the current row
// with a small black triangle; the rows carry no numbers.
class RowIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowIndicatorHeader(QTableView *view);
    static constexpr int Width = 12;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QTableView *view_;
};
