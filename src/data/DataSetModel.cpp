/*
 * Presents a DataSet as a flat Qt table model: row and column counts, cell values and headers are
 * read from the data set on every call, so nothing is cached here. The data set's signals drive
 * full model resets, single-row repaints and cursor reports. Check-box columns are chosen by field
 * name; they show no text, derive their check state from the value, and a toggle moves the data
 * set's cursor to that row, then edits, sets and posts the mapped value. Once the data set is
 * destroyed, the model forgets it and reports no rows or columns.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "Formats.h"

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), dataSet_(dataSet)
{
    // rowsReset carries no detail about what changed, so every rebuild is passed on as a full
    // reset and views re-query counts and cells.
    auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(dataSet_, &DataSet::rowsReset, this, reset);
    connect(dataSet_, &DataSet::rowChanged, this, [this](int row) {
        // A row outside the current count, such as -1 or one past recordCount(), is dropped rather
        // than reported with an invalid index.
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataSet_, &DataSet::currentChanged, this, &DataSetModel::currentRowChanged);
    connect(dataSet_, &QObject::destroyed, this, [this] {
        // Clearing the pointer between begin and end makes views re-read zero rows and columns
        // instead of touching a destroyed object.
        beginResetModel();
        dataSet_ = nullptr;
        endResetModel();
    });
}

void DataSetModel::setCheckFields(const QStringList &names, const QVariant &checkedValue,
                                  const QVariant &uncheckedValue)
{
    // A reset lets views re-query flags and check state for every column, since any column may
    // have gained or lost its box.
    beginResetModel();
    checks_ = names;
    checked_ = checkedValue;
    unchecked_ = uncheckedValue;
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataSet_ ? 0 : dataSet_->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataSet_ ? 0 : dataSet_->fieldCount();
}

static bool nameIn(const QStringList &list, const QString &name)
{
    for (const QString &n : list)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool DataSetModel::isCheck(int column) const
{
    DataSetField *f = dataSet_ ? dataSet_->field(column) : nullptr;
    return f && nameIn(checks_, f->name());
}

QString DataSetModel::displayText(const QVariant &v)
{
    return ValueToText(v);
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!dataSet_ || !index.isValid())
        return {};
    QVariant v = dataSet_->value(index.row(), index.column());
    if (isCheck(index.column())) {
        if (role == Qt::CheckStateRole) {
            const bool on = !v.isNull() && (v.metaType().id() == QMetaType::Bool ? v.toBool() : v.toDouble() != 0);
            return on ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::DisplayRole)
            return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v);
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        const int id = v.metaType().id();
        if (id == QMetaType::Double || id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Short)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !dataSet_)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        DataSetField *f = dataSet_->field(section);
        return f ? f->name() : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    if (isCheck(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!dataSet_ || !index.isValid() || !isCheck(index.column()))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.value<Qt::CheckState>() == Qt::Checked || value.toInt() == Qt::Checked ? checked_ : unchecked_;
    else if (role != Qt::EditRole)
        return false;
    DataSetField *f = dataSet_->field(index.column());
    // Edits apply to the data set's current row, so the cursor must first move to the clicked row.
    if (dataSet_->recNo() != index.row())
        dataSet_->setRecNo(index.row());
    dataSet_->edit();
    dataSet_->setValue(f->name(), v);
    // Posting emits rowChanged for this row, which the connection above turns into the repaint.
    dataSet_->post();
    return true;
}
