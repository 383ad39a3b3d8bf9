#pragma once
// The rows a statement returned, read in full, with a cursor over them. The
// columns carry the types the PostgreSQL driver of Qt SQL reports (numeric
// as double with length = precision and precision = scale), so the data-type
// map rules apply to them unchanged.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

class SqlResult {
public:
    struct Column {
        QString name;
        QMetaType type;
        int length = -1;
        int precision = -1;
    };

    // Whether the statement returned a result set (a SELECT), even an empty one.
    bool isSelect() const { return select_; }
    int columnCount() const { return int(columns_.size()); }
    const Column &column(int index) const { return columns_.at(index); }
    int rowCount() const { return int(rows_.size()); }
    QVariant value(int row, int column) const { return rows_.at(row).at(column); }

    // Cursor: before the first row until next() is called.
    bool next();
    QVariant value(int column) const;
    bool isNull(int column) const { return value(column).isNull(); }

    // Filled by the statement as the rows arrive.
    void markSelect() { select_ = true; }
    void addColumn(const Column &column) { columns_.append(column); }
    void appendRow(QVector<QVariant> &&row) { rows_.append(std::move(row)); }

private:
    bool select_ = false;
    QVector<Column> columns_;
    QVector<QVector<QVariant>> rows_;
    int at_ = -1;
};
