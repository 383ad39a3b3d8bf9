#include "PipelineSource.h"

namespace reportengine {

// Field names are indexed lowercased, so lookups can ignore case.
TablePipeline::TablePipeline(QString name, const QStringList &fields, QVector<Row> rows)
    : PipelineSource(std::move(name)), fields_(fields), rows_(std::move(rows))
{
    for (int i = 0; i < fields_.size(); ++i)
        index_.insert(fields_[i].toLower(), i);
}

void TablePipeline::setRows(QVector<Row> rows)
{
    rows_ = std::move(rows);
    built_ = false;
}

int TablePipeline::fieldIndex(const QString &fieldName) const
{
    // The exact name is tried first and the lowercased name only if it misses; an unknown field
    // gives -1.
    auto it = index_.constFind(fieldName);
    if (it == index_.constEnd())
        it = index_.constFind(fieldName.toLower());
    return it == index_.constEnd() ? -1 : it.value();
}

void TablePipeline::rebuild()
{
    // visible_ holds the indices into rows_ of the rows the filter lets through, all of them when
    // there is no filter.
    visible_.clear();
    visible_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        if (!filter_ || filter_(rows_[i]))
            visible_.append(i);
    built_ = true;
}

void TablePipeline::first()
{
    // Each first() rebuilds, so new rows or a new filter take effect when reading starts again.
    rebuild();
    pos_ = 0;
}

void TablePipeline::next()
{
    if (pos_ < visible_.size())
        ++pos_;
}

bool TablePipeline::eof() const
{
    // True until first() or recordCount builds the list, including after setRows.
    return !built_ || pos_ >= visible_.size();
}

QVariant TablePipeline::value(const QString &fieldName) const
{
    if (eof())
        return {};
    const int column = fieldIndex(fieldName);
    if (column < 0)
        return {};
    const Row &row = rows_[visible_[pos_]];
    // A row shorter than the field list gives a null value for the missing columns.
    return column < row.size() ? row[column] : QVariant();
}

int TablePipeline::recordCount() const
{
    if (!built_)
        const_cast<TablePipeline *>(this)->rebuild();
    return int(visible_.size());
}

} // namespace reportengine
