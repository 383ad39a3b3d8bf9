/*
 * Keeps the rows of a query in memory and moves a cursor over them. rows_ holds them in fetch
 * order, sorted_ is a permutation of their indexes in the order of the index field names, and
 * visible_ keeps the part of sorted_ whose link columns match the master's current row; current_
 * is a position in visible_. Edits go to a copy of the current row and reach rows_ on post, which
 * sorts and filters again only when a sort or link value changed. A detail set follows its master
 * through the currentChanged, rowsReset and rowChanged signals.
 */
#include "DataSet.h"

#include "DataTypeMap.h"
#include "Errors.h"
#include "Formats.h"
#include "ServerWait.h"
#include "SqlQuery.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {
// Ascending, nulls first; numbers by value, text by code points.
int compareValues(const QVariant &a, const QVariant &b)
{
    // Null sorts before any value: compareValues(null, 5) is -1, two nulls are equal.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    // Unordered (mixed kinds): fall back to their text.
    return a.toString().compare(b.toString());
}

QStringList splitNames(const QString &names)
{
    QStringList out;
    // "a; ;b;" gives ["a", "b"]: empty and blank names are dropped, the rest trimmed.
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool isIntegral(int id)
{
    switch (id) {
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------- field

DataSetField::DataSetField(DataSet *owner, int index, const QString &name, QMetaType type, int size, int precision)
    : owner_(owner), index_(index), name_(name), type_(type), size_(size), precision_(precision)
{}

QVariant DataSetField::value() const
{
    return owner_->currentValue(index_);
}

bool DataSetField::isNull() const
{
    return value().isNull();
}

QString DataSetField::asString() const
{
    return ValueToText(value());
}

int DataSetField::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    const int id = v.metaType().id();
    // Whole numbers are checked against the int range before narrowing: 3000000000 throws instead
    // of wrapping.
    if (isIntegral(id)) {
        const qlonglong x = v.toLongLong();
        if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
            throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(x));
        return int(x);
    }
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = v.toDouble();
        const double r = std::nearbyint(d); // rounds half to even, as the platform does
        // NaN, infinities and values outside int after rounding throw; 2.5 gives 2 and 3.5 gives
        // 4.
        if (!std::isfinite(d) || r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
            throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(asString()));
        return int(r);
    }
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // Any other kind is read as text after trimming: " 42 " gives 42, "4x" throws.
    bool ok = false;
    const int x = v.toString().trimmed().toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return x;
}

double DataSetField::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    const int id = v.metaType().id();
    // Null gives 0, dates go through the same day numbering as DateToDelphi, text must parse as a
    // number after trimming or it throws.
    if (id == QMetaType::QDate)
        return DateToDelphi(v.toDate());
    if (id == QMetaType::QDateTime)
        return DateTimeToDelphi(v.toDateTime());
    if (id == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

QDateTime DataSetField::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::Double:
    case QMetaType::Float:
        return DelphiToDateTime(v.toDouble());
    // Text is tried first as a date alone (at midnight), then as an ISO date and time; anything
    // else throws. Null gives an invalid QDateTime.
    case QMetaType::QString: {
        QDate d;
        if (TryStrToDate(v.toString(), d))
            return QDateTime(d, QTime(0, 0));
        QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (dt.isValid())
            return dt;
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
    }
    default:
        return v.toDateTime();
    }
}

void DataSetField::setValue(const QVariant &value)
{
    // Goes through the owner by name, so it throws unless the data set is in edit mode.
    owner_->setValue(name_, value);
}

// ---------------------------------------------------------------- data set

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    if (masterConnection_)
        disconnect(masterConnection_);
    for (const auto &c : std::as_const(extraMasterConnections_))
        disconnect(c);
}

void DataSet::setQuery(SqlQuery *query)
{
    query_ = query;
}

void DataSet::open()
{
    if (open_)
        return;
    // Opening an open set does nothing; reopening requires close() first.
    if (!query_)
        throw R08Error(QStringLiteral("%1: no query to open").arg(objectName()));
    const SqlResult q = query_->run();
    const int n = q.columnCount();

    // Keep the field objects (and their flags) when the columns are the same.
    bool sameColumns = int(fields_.size()) == n;
    for (int i = 0; sameColumns && i < n; ++i)
        sameColumns = fields_[size_t(i)]->name() == q.column(i).name;
    std::vector<std::unique_ptr<DataSetField>> fresh;
    fresh.reserve(size_t(n));
    QVector<QMetaType> types(n);
    for (int i = 0; i < n; ++i) {
        const SqlResult::Column &f = q.column(i);
        const MappedType m = mapDriverType(f.type, f.length, f.precision);
        types[i] = m.type;
        if (sameColumns) {
            DataSetField *old = fields_[size_t(i)].get();
            old->type_ = m.type;
            old->size_ = m.size;
            old->precision_ = m.precision;
        } else {
            fresh.push_back(std::make_unique<DataSetField>(this, i, f.name, m.type, m.size, m.precision));
        }
    }
    if (!sameColumns) {
        fields_ = std::move(fresh);
        fieldLookup_.clear();
    }

    rows_.clear();
    convertRows(q, types);

    open_ = true;
    editing_ = false;
    // A missing index or link field closes the set again and drops the rows rather than leaving it
    // half open.
    try {
        resolveLinks();
    } catch (...) {
        open_ = false;
        rows_.clear();
        throw;
    }
    rebuildSorted();
    rebuildVisible();
    // The cursor starts on the first visible row; with none it is -1 and both bof and eof are
    // true.
    current_ = visible_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.isEmpty();
    Q_EMIT afterOpen();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(current_);
}

void DataSet::convertRows(const SqlResult &q, const QVector<QMetaType> &types)
{
    rows_.reserve(rows_.size() + q.rowCount());
    QElapsedTimer slice;
    const int n = int(types.size());
    for (int r = 0; r < q.rowCount(); ++r) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = convertToMapped(q.value(r, i), types[i]);
        rows_.append(std::move(row));
        ServerWait::pauseAfter(slice);
    }
}

// Adds rows to an open set whose columns match by name and order, converting them to the existing
// field types; a pending edit is posted first and the cursor goes back to the first row.
void DataSet::appendRows(const SqlResult &more)
{
    if (!open_)
        throw R08Error(QStringLiteral("%1: rows added to a closed data set").arg(objectName()));
    bool sameColumns = more.columnCount() == int(fields_.size());
    for (int i = 0; sameColumns && i < more.columnCount(); ++i)
        sameColumns = fields_[size_t(i)]->name() == more.column(i).name;
    if (!sameColumns)
        throw R08Error(QStringLiteral("%1: the added rows have other columns").arg(objectName()));
    if (editing_)
        post();
    QVector<QMetaType> types(more.columnCount());
    for (int i = 0; i < more.columnCount(); ++i)
        types[i] = fields_[size_t(i)]->type();
    convertRows(more, types);
    rebuildSorted();
    followMaster(); // rebuilds the visible rows and starts at the first, as when the master moves
}

void DataSet::close()
{
    if (!open_)
        return;
    // Fields are kept on close, so field pointers survive until a reopen brings other columns.
    open_ = false;
    editing_ = false;
    rows_.clear();
    sorted_.clear();
    visible_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    Q_EMIT afterClose();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(-1);
}

int DataSet::recordCount() const
{
    // Counts visible rows only: for a detail set, the rows of the master's current row.
    return open_ ? int(visible_.size()) : 0;
}

void DataSet::moveTo(int row, bool bof, bool eof)
{
    if (editing_)
        post();
    const int old = current_;
    current_ = visible_.isEmpty() ? -1 : row;
    bof_ = visible_.isEmpty() || bof;
    eof_ = visible_.isEmpty() || eof;
    // currentChanged goes out only when the position changes: next() on the last row sets eof
    // without a signal.
    if (old != current_)
        Q_EMIT currentChanged(current_);
}

void DataSet::first()
{
    moveTo(0, true, false);
}

void DataSet::last()
{
    moveTo(int(visible_.size()) - 1, false, false);
}

void DataSet::next()
{
    if (visible_.isEmpty()) {
        moveTo(-1, true, true);
        return;
    }
    // With three visible rows and the cursor on 2, next() stays on 2 and sets eof, which ends a
    // first()/eof()/next() loop.
    if (current_ < int(visible_.size()) - 1)
        moveTo(current_ + 1, false, false);
    else
        moveTo(current_, false, true);
}

bool DataSet::eof() const
{
    return !open_ || eof_;
}
bool DataSet::bof() const
{
    return !open_ || bof_;
}
int DataSet::recNo() const
{
    return open_ ? current_ : -1;
}

void DataSet::setRecNo(int row)
{
    // The row is a position among the visible rows, 0 to recordCount() - 1.
    if (row < 0 || row >= int(visible_.size()))
        throw R08Error(QStringLiteral("%1: row %2 out of range").arg(objectName()).arg(row));
    moveTo(row, false, false);
}

int DataSet::fieldCount() const
{
    return int(fields_.size());
}

DataSetField *DataSet::field(int index) const
{
    if (index < 0 || index >= int(fields_.size()))
        return nullptr;
    return fields_[size_t(index)].get();
}

DataSetField *DataSet::findField(const QString &name) const
{
    // Reports read the same few names for every row: remember each spelling.
    if (DataSetField *known = fieldLookup_.value(name, nullptr))
        return known;
    for (const auto &f : fields_) {
        // Names match without regard to case; each spelling asked for is cached, so "ID" and "id"
        // become two entries for the same field.
        if (f->name().compare(name, Qt::CaseInsensitive) == 0) {
            fieldLookup_.insert(name, f.get());
            return f.get();
        }
    }
    return nullptr;
}

DataSetField *DataSet::fieldByName(const QString &name) const
{
    DataSetField *f = findField(name);
    if (!f) {
        const QString owner = objectName().isEmpty() ? QStringLiteral("data set") : objectName();
        throw R08Error(QStringLiteral("%1: Field '%2' not found").arg(owner, name));
    }
    return f;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const auto &f : fields_)
        names << f->name();
    return names;
}

QVariant DataSet::value(const QString &fieldName) const
{
    return currentValue(fieldByName(fieldName)->index());
}

QVariant DataSet::value(int row, int column) const
{
    if (!open_ || row < 0 || row >= int(visible_.size()) || column < 0 || column >= fieldCount())
        return {};
    // Positions are in visible_; while editing, the current row is read from the edit buffer.
    if (editing_ && row == current_)
        return editBuffer_.value(column);
    return rows_[visible_[row]][column];
}

QVariant DataSet::currentValue(int column) const
{
    if (!open_ || current_ < 0 || current_ >= int(visible_.size()) || column < 0 || column >= fieldCount())
        return {};
    if (editing_)
        return editBuffer_.value(column);
    return rows_[visible_[current_]][column];
}

void DataSet::edit()
{
    if (editing_)
        return;
    // Editing needs an open set with a current row; the buffer is a copy of that row.
    if (!open_ || current_ < 0)
        throw R08Error(QStringLiteral("%1: cannot edit: no current record").arg(objectName()));
    editBuffer_ = rows_[visible_[current_]];
    editing_ = true;
}

void DataSet::setValue(const QString &fieldName, const QVariant &value)
{
    DataSetField *f = fieldByName(fieldName);
    if (!editing_)
        throw R08Error(QStringLiteral("%1: data set not in edit mode").arg(objectName()));
    editBuffer_[f->index()] = value;
}

void DataSet::post()
{
    if (!editing_)
        return;
    editing_ = false;
    const int physical = visible_[current_];
    QVector<QVariant> &row = rows_[physical];
    bool orderChanged = false;
    // Only changes to sort or link columns can move the row or hide it; any other change just
    // reports the row.
    for (int c : std::as_const(sortColumns_))
        orderChanged = orderChanged || compareValues(row[c], editBuffer_[c]) != 0;
    for (int c : std::as_const(linkColumns_))
        orderChanged = orderChanged || compareValues(row[c], editBuffer_[c]) != 0;
    row = editBuffer_;
    editBuffer_.clear();
    if (!orderChanged) {
        Q_EMIT rowChanged(current_);
        return;
    }
    rebuildSorted();
    rebuildVisible();
    const int at = int(visible_.indexOf(physical));
    // The edited row stays current if still visible; otherwise the cursor keeps its position
    // clamped to the end: five rows, cursor on 4, the row leaves, four rows, cursor on 3.
    current_ = at >= 0 ? at : (visible_.isEmpty() ? -1 : qMin(current_, int(visible_.size()) - 1));
    bof_ = eof_ = visible_.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(current_);
}

void DataSet::cancel()
{
    if (!editing_)
        return;
    editing_ = false;
    editBuffer_.clear();
    Q_EMIT rowChanged(current_);
}

void DataSet::setIndexFieldNames(const QString &names)
{
    if (editing_)
        post();
    // On a closed set the names are only stored; they are resolved and applied at open.
    indexNames_ = splitNames(names);
    if (!open_)
        return;
    resolveLinks();
    const int physical = current_ >= 0 ? visible_[current_] : -1;
    rebuildSorted();
    rebuildVisible();
    // The same physical row stays current when still visible; bof is true when it ends up first or
    // is gone, in which case the cursor moves to the first row.
    const int at = physical >= 0 ? int(visible_.indexOf(physical)) : -1;
    current_ = visible_.isEmpty() ? -1 : qMax(at, 0);
    bof_ = at <= 0;
    eof_ = visible_.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(current_);
}

void DataSet::setMasterSource(DataSet *master, const QString &masterFields)
{
    if (masterConnection_)
        disconnect(masterConnection_);
    for (const auto &c : std::as_const(extraMasterConnections_))
        disconnect(c);
    extraMasterConnections_.clear();
    master_ = master;
    masterFields_ = splitNames(masterFields);
    // Besides moves, a reset or an edited row in the master refilters this set; a destroyed master
    // leaves it unlinked with all rows shown. A null master unlinks at once.
    if (master_) {
        masterConnection_ = connect(master_, &DataSet::currentChanged, this, &DataSet::followMaster);
        extraMasterConnections_ << connect(master_, &DataSet::rowsReset, this, &DataSet::followMaster)
                                << connect(master_, &DataSet::rowChanged, this, &DataSet::followMaster)
                                << connect(master_, &QObject::destroyed, this, [this] {
                                       master_ = nullptr;
                                       masterFields_.clear();
                                       followMaster();
                                   });
    }
    if (open_) {
        resolveLinks();
        followMaster();
    }
}

void DataSet::followMaster()
{
    // A pending edit is posted first; after refiltering, the cursor returns to the first row.
    if (!open_)
        return;
    if (editing_)
        post();
    rebuildVisible();
    current_ = visible_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(current_);
}

void DataSet::resolveLinks()
{
    sortColumns_.clear();
    for (const QString &name : std::as_const(indexNames_))
        sortColumns_ << fieldByName(name)->index();
    linkColumns_.clear();
    if (!master_ || masterFields_.isEmpty())
        return;
    for (int i = 0; i < masterFields_.size(); ++i) {
        // Detail link fields are the leading index names when there are at least as many of them
        // as master fields, otherwise the master's own names: index "lote;data" with master field
        // "id" links on "lote".
        const QString detailName = i < indexNames_.size() && indexNames_.size() >= masterFields_.size()
                                       ? indexNames_[i]
                                       : masterFields_[i];
        linkColumns_ << fieldByName(detailName)->index();
    }
}

void DataSet::rebuildSorted()
{
    sorted_.resize(rows_.size());
    for (int i = 0; i < int(rows_.size()); ++i)
        sorted_[i] = i;
    if (sortColumns_.isEmpty())
        return;
    // Stable, so rows with equal keys keep their fetch order; without index names sorted_ is fetch
    // order.
    std::stable_sort(sorted_.begin(), sorted_.end(), [this](int a, int b) {
        for (int c : std::as_const(sortColumns_)) {
            const int r = compareValues(rows_[a][c], rows_[b][c]);
            if (r != 0)
                return r < 0;
        }
        return false;
    });
}

void DataSet::rebuildVisible()
{
    visible_.clear();
    // Without a master or master fields every row is visible in sorted order.
    if (!master_ || masterFields_.isEmpty()) {
        visible_ = sorted_;
        return;
    }
    // Detail rows follow the master's current row; no master row, no rows.
    if (!master_->isOpen() || master_->recNo() < 0)
        return;
    QVector<QVariant> keys;
    for (const QString &name : std::as_const(masterFields_)) {
        DataSetField *f = master_->findField(name);
        if (!f)
            throw R08Error(QStringLiteral("%1: master field '%2' not found").arg(objectName(), name));
        keys << f->value();
    }
    for (const QVariant &key : std::as_const(keys))
        if (key.isNull())
            return;
    // Ordered on the link fields first (the usual index of a detail set):
    // its rows are one run of the order, found by bisection.
    const bool ordered = sortColumns_.size() >= linkColumns_.size()
                         && std::equal(linkColumns_.cbegin(), linkColumns_.cend(), sortColumns_.cbegin());
    // Valid only when the link columns are the leading sort columns: with keys (7) and rows sorted
    // 5, 7, 7, 9, the two bisections give the two rows with 7.
    if (ordered) {
        const auto compare = [&](int r) {
            for (int k = 0; k < keys.size(); ++k)
                if (const int c = compareValues(rows_[r][linkColumns_[k]], keys[k]))
                    return c;
            return 0;
        };
        const auto first = std::partition_point(sorted_.cbegin(), sorted_.cend(),
                                                [&](int r) { return compare(r) < 0; });
        const auto last = std::partition_point(first, sorted_.cend(), [&](int r) { return compare(r) == 0; });
        for (auto it = first; it != last; ++it)
            visible_.append(*it);
        return;
    }
    // Otherwise each row is checked in sorted order; a null in a link column never matches.
    for (int r : std::as_const(sorted_)) {
        bool match = true;
        for (int k = 0; match && k < keys.size(); ++k) {
            const QVariant &v = rows_[r][linkColumns_[k]];
            match = !v.isNull() && !keys[k].isNull() && compareValues(v, keys[k]) == 0;
        }
        if (match)
            visible_.append(r);
    }
}
