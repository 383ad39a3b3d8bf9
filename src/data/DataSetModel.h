#pragma once
// A Qt item model over a DataSet, for every grid: one column per field with
// the field's name as header, rows = the data set's visible rows. It resets
// when the data set opens, closes, reorders or follows its master, and
// reports posted edits. Cells are read-only except check-box columns, which
// the operator toggles.
#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>

class DataSet;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return dataSet_; }

    // Columns (field names, any letter case) shown as a check box: checked when the value is true or a
    // non-zero number; toggling writes checkedValue / uncheckedValue.
    void setCheckFields(const QStringList &names, const QVariant &checkedValue = 1, const QVariant &uncheckedValue = 0);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Text of a cell as a grid shows it.
    static QString displayText(const QVariant &value);

signals:
    // The data set's cursor moved to row (-1: none); views may follow it.
    void currentRowChanged(int row);

private:
    bool isCheck(int column) const;

    DataSet *dataSet_;
    QStringList checks_;
    QVariant checked_ = 1;
    QVariant unchecked_ = 0;
};
