#pragma once
// The engine reads data only through this small cursor interface, so it knows
// nothing of where rows come from. Any class with the same cursor methods can
// be wrapped by CursorPipeline<T> (header-only, nothing to link).
//
// Master/detail: a detail source is expected to filter its rows by its
// master's current row by itself. The engine simply calls first() each time
// it starts printing the child report that reads the source.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace reportengine {

class PipelineSource {
public:
    explicit PipelineSource(QString name = QString()) : name_(std::move(name)) {}
    virtual ~PipelineSource() = default;

    QString name() const { return name_; }
    void setName(const QString &name) { name_ = name; }

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Value of a field on the current row; the name is matched without
    // regard to case. Null QVariant when there is no current row.
    virtual QVariant value(const QString &fieldName) const = 0;
    virtual int recordCount() const = 0;
    // Field names, used to keep a copy of the last row of a group for its
    // footer. An empty list is allowed (footers then read the live cursor).
    virtual QStringList fieldNames() const { return {}; }

private:
    QString name_;
};

// Wraps any object with first()/next()/eof()/recordCount()/value(QString)
// (and optionally fieldNames()). The object is not owned and must outlive
// the pipeline.
template <class T>
class CursorPipeline : public PipelineSource {
public:
    CursorPipeline(T *cursor, QString name = QString()) : PipelineSource(std::move(name)), cursor_(cursor) {}
    T *cursor() const { return cursor_; }
    void first() override { cursor_->first(); }
    void next() override { cursor_->next(); }
    bool eof() const override { return cursor_->eof(); }
    QVariant value(const QString &fieldName) const override { return cursor_->value(fieldName); }
    int recordCount() const override { return cursor_->recordCount(); }
    QStringList fieldNames() const override
    {
        if constexpr (requires(const T &t) { t.fieldNames(); })
            return cursor_->fieldNames();
        else
            return {};
    }

private:
    T *cursor_;
};

// An in-memory table (for tests, benchmarks and small fixed lists). An
// optional filter, evaluated at first(), keeps only matching rows: that is
// how a detail table follows a master row.
class TablePipeline : public PipelineSource {
public:
    using Row = QVector<QVariant>;
    TablePipeline(QString name, const QStringList &fields, QVector<Row> rows = {});

    void setRows(QVector<Row> rows);
    void appendRow(Row row) { rows_.append(std::move(row)); }
    const QVector<Row> &rows() const { return rows_; }
    void setFilter(std::function<bool(const Row &)> filter) { filter_ = std::move(filter); }
    int fieldIndex(const QString &fieldName) const; // -1 when absent

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString &fieldName) const override;
    int recordCount() const override;
    QStringList fieldNames() const override { return fields_; }

private:
    void rebuild();
    QStringList fields_;
    QHash<QString, int> index_; // lower-case name -> column
    QVector<Row> rows_;
    QVector<int> visible_;
    std::function<bool(const Row &)> filter_;
    int pos_ = 0;
    bool built_ = false;
};

} // namespace reportengine
