/*
 * Moves the cursor one row at a time; value() returns an invalid QVariant off any row.
 */
#include "SqlResult.h"

bool SqlResult::next()
{
    if (at_ < rowCount())
        ++at_;
    return at_ < rowCount();
}

QVariant SqlResult::value(int column) const
{
    if (at_ < 0 || at_ >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return rows_.at(at_).at(column);
}
