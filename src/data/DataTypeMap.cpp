/*
 * Applies the connection's data-type map: mapDriverType chooses a column's kind from the driver's
 * type, length and precision once, and convertToMapped then turns each value read for that column
 * into that kind's QVariant form.
 */
#include "DataTypeMap.h"

#include <QDateTime>
#include <cmath>

MappedType mapDriverType(QMetaType driverType, int length, int precision)
{
    const int id = driverType.id();
    if (id == QMetaType::Double && length >= 0) {
        // Exact numerics: length = precision of the column, precision = scale.
        const int p = length;
        const int s = precision;
        // For example numeric(10,2) gives p 10, s 2 and maps to Double; numeric(12,0) matches no
        // rule below and keeps the driver's Double.
        if (p <= 38 && s >= 1 && s <= 38)
            return {QMetaType(QMetaType::Double), p, s};
        if (s == 0) {
            if (p <= 2)
                return {QMetaType(QMetaType::SChar), p, 0};
            if (p <= 4)
                return {QMetaType(QMetaType::Short), p, 0};
            if (p <= 8)
                return {QMetaType(QMetaType::Int), p, 0};
        }
    }
    if (id == QMetaType::QDateTime)
        return {QMetaType(QMetaType::QDateTime), length, precision};
    return {driverType, length, precision};
}

QVariant convertToMapped(const QVariant &value, QMetaType mapped)
{
    // A null of the 8- or 16-bit kinds is typed Int, the same as their non-null values.
    if (value.isNull())
        return QVariant(mapped.id() == QMetaType::SChar || mapped.id() == QMetaType::Short ? QMetaType(QMetaType::Int)
                                                                                           : mapped);
    switch (mapped.id()) {
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int: {
        const double d = value.toDouble();
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return QVariant(int(std::llround(d)));
    }
    case QMetaType::Double:
        if (value.metaType().id() != QMetaType::Double)
            return QVariant(value.toDouble());
        return value;
    default:
        return value;
    }
}
