#pragma once
// Reads a written workbook (.xlsx) back, to tell a whole one from one that
// only looks whole. libxlsxwriter writes every part to a temporary file
// first and deflates it into the package from there, and it does not check
// the temporary writes: a full temporary folder or a file size limit cuts a
// part short while the package itself is written without an error.
#include <QString>
#include <QVector>

namespace XlsxReadBack {

// What is wrong with the package at path, or "" when every part inflates
// with its checksum and is a whole XML document, the shared strings are all
// there, and worksheet i+1 holds exactly cellsPerRow[i][r] cells in each
// 0-based row r (no row element where that is 0, nor past the end).
QString problem(const QString &path, const QVector<QVector<int>> &cellsPerRow);

} // namespace XlsxReadBack
