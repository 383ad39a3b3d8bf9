#pragma once
// The in-memory data set: fetches a query's whole result and serves it through
// a cursor. It stands for the provider + client data set + data source chain:
// fields found by name without regard to case, editing in memory, an order on
// several fields, a master link, and provider flags per field.
#include <QDateTime>
#include <QFlags>
#include <QMetaType>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class SqlQuery;
class SqlResult;
class DataSet;

enum class ProviderFlag {
    InUpdate = 0x1, // written by updates
    InWhere = 0x2,  // locates the row when updating or deleting
    InKey = 0x4,    // part of the key
    Hidden = 0x8,
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

class DataSetField {
public:
    DataSetField(DataSet *owner, int index, const QString &name, QMetaType type, int size, int precision);

    DataSet *dataSet() const { return owner_; }
    int index() const { return index_; }
    QString name() const { return name_; }
    // The type after the connection's data-type map rules.
    QMetaType type() const { return type_; }
    int size() const { return size_; }
    int precision() const { return precision_; }

    bool required() const { return required_; }
    void setRequired(bool required) { required_ = required; }
    ProviderFlags providerFlags() const { return flags_; }
    void setProviderFlags(ProviderFlags flags) { flags_ = flags; }

    // Value on the data set's current row (null when there is none).
    QVariant value() const;
    bool isNull() const;
    QString asString() const; // null gives ""; numbers in plain decimal notation
    int asInteger() const;    // throws ConvertError when not an integer
    double asFloat() const;   // null gives 0
    QDateTime asDateTime() const;
    // Only while the data set is being edited.
    void setValue(const QVariant &value);

private:
    friend class DataSet;
    DataSet *owner_;
    int index_;
    QString name_;
    QMetaType type_;
    int size_;
    int precision_;
    bool required_ = false;
    ProviderFlags flags_ = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // Provider: the query whose result open() fetches (not owned).
    void setQuery(SqlQuery *query);
    SqlQuery *query() const { return query_; }

    // Fetches the whole result; throws DatabaseError. Emits afterOpen.
    void open();
    // Adds the rows of another statement with the same columns to an open
    // set (a result read in parts); the visible rows are rebuilt and the
    // cursor goes to the first of them. Throws R08Error when the set is
    // closed or the columns differ.
    void appendRows(const SqlResult &more);
    void close();
    bool isOpen() const { return open_; }

    // Cursor over the visible rows (master link applied, index order).
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void next();
    void last();
    bool eof() const;  // past the last row, or empty
    bool bof() const;  // before the first row, or empty
    int recNo() const; // 0-based current visible row; -1 when empty
    void setRecNo(int row);

    // Fields, looked up without regard to case.
    int fieldCount() const;
    DataSetField *field(int index) const;
    DataSetField *findField(const QString &name) const;   // nullptr when absent
    DataSetField *fieldByName(const QString &name) const; // throws R08Error when absent
    QStringList fieldNames() const;
    QVariant value(const QString &fieldName) const; // current row
    QVariant value(int row, int column) const;      // visible row

    // Editing in memory only; nothing is written back to the database.
    void edit();
    void post();
    void cancel();
    bool isEditing() const { return editing_; }
    void setValue(const QString &fieldName, const QVariant &value); // while editing

    // Order on several fields, "A;B;C" (ascending, nulls first); empty: fetch order.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return indexNames_.join(QLatin1Char(';')); }

    // Master link: this set shows only the rows whose fields match the
    // master's current row, and follows the master as it moves. masterFields
    // ("A;B") names the master's fields; they are matched with this set's
    // first index fields, or with fields of the same names without an index.
    void setMasterSource(DataSet *master, const QString &masterFields);
    DataSet *masterSource() const { return master_; }

signals:
    void afterOpen();
    void afterClose();
    void currentChanged(int row); // the cursor moved
    void rowsReset();             // visible rows rebuilt (open, close, order, master move)
    void rowChanged(int row);     // a posted edit

private:
    friend class DataSetField;
    void convertRows(const SqlResult &q, const QVector<QMetaType> &types);
    void rebuildVisible();
    void rebuildSorted();
    void resolveLinks();
    void followMaster();
    void moveTo(int row, bool bof, bool eof);
    QVariant currentValue(int column) const;

    SqlQuery *query_ = nullptr;
    bool open_ = false;
    std::vector<std::unique_ptr<DataSetField>> fields_;
    mutable QHash<QString, DataSetField *> fieldLookup_; // names as asked for -> fields_
    QVector<QVector<QVariant>> rows_;                    // all fetched rows
    QVector<int> visible_;                               // indices into rows_
    int current_ = -1;                                   // index into visible_
    bool eof_ = true;
    bool bof_ = true;
    bool editing_ = false;
    QVector<QVariant> editBuffer_;
    QStringList indexNames_;
    DataSet *master_ = nullptr;
    QStringList masterFields_;
    QMetaObject::Connection masterConnection_;
    QVector<QMetaObject::Connection> extraMasterConnections_;
    QVector<int> sorted_;      // indices into rows_ in index order
    QVector<int> sortColumns_; // columns of the index fields
    QVector<int> linkColumns_; // this set's columns matched with masterFields_
};
