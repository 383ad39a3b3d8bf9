#pragma once
// The connection's data-type map rules, applied to the type the driver
// reports for a result column. QPSQL reports numeric(p,s) as Double with
// length p and precision s; a numeric without a declared precision has a
// negative length and keeps the driver's type.
//
//   numeric, precision 0..38, scale 1..38 -> double
//   numeric, precision 0..2,  scale 0     -> signed 8-bit integer
//   numeric, precision 3..4,  scale 0     -> 16-bit integer
//   numeric, precision 5..8,  scale 0     -> 32-bit integer
//   timestamp                             -> date-time stamp (QDateTime)
//   anything else                         -> the driver's own type
//
// Values of the 8- and 16-bit kinds are carried as int in QVariant, so that
// they print as numbers; type() still reports the mapped kind.
#include <QMetaType>
#include <QVariant>

struct MappedType {
    QMetaType type;
    int size;
    int precision;
};

MappedType mapDriverType(QMetaType driverType, int length, int precision);

// Converts a value read from the driver to the mapped type's representation.
QVariant convertToMapped(const QVariant &value, QMetaType mapped);
