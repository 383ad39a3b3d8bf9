#pragma once
// What every spreadsheet the system writes shares, over libxlsxwriter: a
// workbook made and closed so that a failure says why and a part cut short
// in the temporary folder is found (XlsxReadBack), numbers written the C
// way under any locale, and sheets filled cell by cell with the widths their
// texts need. The report's spreadsheet (R08Spreadsheet) and the check's
// (CheckSpreadsheet) are written with it.
#include <QDateTime>
#include <QString>
#include <QVector>
#include <clocale> // with POSIX newlocale, uselocale
#include <xlsxwriter.h>

namespace xlsx {

// Every libxlsxwriter step that can fail says so in its result; throws
// R08Error.
void check(lxw_error error);
QByteArray utf8(const QString &text);
lxw_datetime toExcel(const QDateTime &when);

// libxlsxwriter writes numbers (values, column widths, margins) with the C
// library's printf, which follows LC_NUMERIC; QApplication sets the process
// locale from the environment, and pt_BR writes "0,7" where the file format
// has "0.7". While it lives, this thread formats numbers the C way, every
// other category left as the process has it.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t numeric_ = nullptr;
    locale_t previous_ = nullptr;
};

// One workbook being written at file; messages name shownAs (the target of
// a part file). The temporary parts go where the system keeps temporary
// files ($TMPDIR), named here so that a failure can say where.
class Book {
public:
    Book(const QString &file, const QString &shownAs);
    ~Book();
    Book(const Book &) = delete;
    Book &operator=(const Book &) = delete;

    lxw_workbook *get() const { return book_; }
    lxw_format *format();
    // Writes the file; cellsPerRow holds the cells each sheet was given, row
    // by row, to read it back with. Throws R08Error naming the file and the
    // reason.
    void close(const QVector<QVector<int>> &cellsPerRow);

private:
    // First, so that it covers the workbook from its making to its freeing.
    CNumericLocale numbers_;
    QString file_;
    QString shownAs_;
    QString temporaryFolder_;
    QByteArray nativeTemporaryFolder_; // the library keeps the pointer
    lxw_workbook *book_ = nullptr;
};

// One sheet being filled row by row, with the widths its texts need and
// the cells it was given, row by row (what the file must hold).
class Sheet {
public:
    Sheet(lxw_workbook *book, const QString &name);
    lxw_worksheet *get() const { return sheet_; }

    void text(int row, int col, const QString &value, lxw_format *format = nullptr);
    void number(int row, int col, double value, lxw_format *format = nullptr);
    void dateTime(int row, int col, const QDateTime &value, lxw_format *format, int shownLength);
    // A formula, so a changed cell updates the total; its value is stored
    // too, for readers that do not calculate.
    void sum(int row, int col, int firstRow, int lastRow, double value, lxw_format *format);
    // Only the table's rows decide the widths, not the header block above it.
    void ignoreWidths(bool ignore) { ignoreWidths_ = ignore; }
    void setWidths(lxw_format *format = nullptr);
    // Printed from a spreadsheet program: landscape A4 as wide as the page
    // and as long as it takes, the table's heading row (when it has one) on
    // every page, the page number and count in the footer.
    void setUpPrinting(int headingRow);
    // The heading row frozen and filtered over the table below it, the
    // widths set, printing set up.
    void finishTable(int head, int lastRow, int columns);
    const QVector<int> &cellsPerRow() const { return cells_; }

private:
    // A blank cell is written only to carry a format.
    void blank(int row, int col, lxw_format *format);
    void written(int row);
    void fit(int col, qsizetype length);
    lxw_worksheet *sheet_;
    QVector<double> widths_;
    QVector<int> cells_;
    bool ignoreWidths_ = false;
};

} // namespace xlsx
