/*
 * Wraps libxlsxwriter so that a workbook keeps its temporary parts in the system's temporary
 * folder, is written under a C numeric locale, and turns any failure into an R08Error naming the
 * file and a reason. Each Sheet counts the cells it writes in each row and tracks the longest
 * shown length in each column. Book::close passes every sheet's per-row counts to XlsxReadBack,
 * which reads the finished package back and reports a part that came out short. Column widths come
 * from the tracked lengths when setWidths or finishTable runs.
 */
#include "XlsxBook.h"

#include "Errors.h"
#include "SystemReason.h"
#include "XlsxReadBack.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace xlsx {

namespace {
// Widths in characters: a column fits its longest text within these.
constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 60;
constexpr uint8_t kPaperA4 = 9; // the file format's paper code
// Header and footer codes: &C centred, &P the page, &N the page count.
const char *const kFooter = "&CPágina &P de &N";

// The library reports a failed write on stderr as well as in its result;
// the result (with the system's reason) is what the caller gets, so its own
// lines are kept off the terminal while the file is written.
class QuietStderr {
public:
    // Flushing first sends earlier buffered output to the real stderr. The redirect happens only
    // when both descriptors opened, so on any failure stderr stays as it was.
    QuietStderr()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    // This flush drops what the library buffered while silenced, so it cannot reach the restored
    // terminal.
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

private:
    int saved_ = -1;
};
} // namespace

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw R08Error(
            QStringLiteral("Não foi possível montar a planilha: %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

lxw_datetime toExcel(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Milliseconds become a fraction of a second, so 12 s 345 ms is written as 12.345.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

CNumericLocale::CNumericLocale()
{
    // The global locale is copied so that newlocale changes only LC_NUMERIC. On success newlocale
    // takes over the copy. On failure the copy is untouched, so it is freed here.
    const locale_t process = duplocale(LC_GLOBAL_LOCALE);
    numeric_ = process ? newlocale(LC_NUMERIC_MASK, "C", process) : locale_t(nullptr);
    if (!numeric_) {
        const int error = errno;
        if (process)
            freelocale(process);
        throw R08Error(QStringLiteral("Não foi possível preparar a planilha: %1").arg(SystemReason::text(error)));
    }
    // The destructor restores previous_ with uselocale, which acts on the calling thread, so the
    // object must be destroyed on the thread that made it.
    previous_ = uselocale(numeric_);
}

CNumericLocale::~CNumericLocale()
{
    uselocale(previous_);
    freelocale(numeric_);
}

Book::Book(const QString &file, const QString &shownAs)
    : file_(file), shownAs_(shownAs), temporaryFolder_(QDir::tempPath()),
      nativeTemporaryFolder_(QFile::encodeName(temporaryFolder_))
{
    lxw_workbook_options options{};
    options.tmpdir = nativeTemporaryFolder_.data();
    // tmpdir points into a member buffer, so the folder name outlives the workbook that keeps the
    // pointer.
    book_ = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (!book_)
        throw R08Error(QStringLiteral("Não foi possível gravar o arquivo %1").arg(shownAs));
}

Book::~Book()
{
    if (book_)
        lxw_workbook_free(book_);
}

lxw_format *Book::format()
{
    lxw_format *made = workbook_add_format(book_);
    if (!made)
        check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return made;
}

void Book::close(const QVector<QVector<int>> &cellsPerRow)
{
    // book_ is emptied before closing, so the destructor never frees the workbook again, even when
    // close throws.
    lxw_workbook *book = std::exchange(book_, nullptr);
    lxw_error error = LXW_NO_ERROR;
    {
        const QuietStderr quiet;
        // errno is cleared first, so a nonzero value afterwards comes from this write.
        errno = 0;
        error = workbook_close(book);
    }
    if (error != LXW_NO_ERROR) {
        // The system's reason where there is one ("No space left on device").
        const QString why = errno != 0 ? SystemReason::text(errno) : QString::fromUtf8(lxw_strerror(error));
        throw R08Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(shownAs_, why));
    }
    // The package's own writes are checked as they go, the temporary
    // parts' are not: a part cut short is found by reading the file.
    const QString wrong = XlsxReadBack::problem(file_, cellsPerRow);
    if (!wrong.isEmpty())
        throw R08Error(QStringLiteral("Não foi possível gravar o arquivo %1: a planilha ficou incompleta ao "
                                      "passar pela pasta temporária %2 (disco cheio ou limite de tamanho de "
                                      "arquivo; %3).")
                           .arg(shownAs_, QDir::toNativeSeparators(temporaryFolder_), wrong));
}

Sheet::Sheet(lxw_workbook *book, const QString &name) : sheet_(workbook_add_worksheet(book, utf8(name).constData()))
{
    if (!sheet_)
        throw R08Error(QStringLiteral("Não foi possível criar a planilha %1.").arg(name));
}

void Sheet::text(int row, int col, const QString &value, lxw_format *format)
{
    if (value.isEmpty()) {
        blank(row, col, format);
        return;
    }
    check(worksheet_write_string(sheet_, row, col, utf8(value).constData(), format));
    written(row);
    // The width counts UTF-16 units of the text.
    fit(col, value.size());
}

void Sheet::number(int row, int col, double value, lxw_format *format)
{
    check(worksheet_write_number(sheet_, row, col, value, format));
    written(row);
    // The width is that of the value rounded with no decimals: 1234.56 gives "1235", four
    // characters.
    fit(col, QString::number(value, 'f', 0).size());
}

void Sheet::dateTime(int row, int col, const QDateTime &value, lxw_format *format, int shownLength)
{
    if (!value.isValid()) {
        blank(row, col, format);
        return;
    }
    lxw_datetime when = toExcel(value);
    check(worksheet_write_datetime(sheet_, row, col, &when, format));
    written(row);
    fit(col, shownLength);
}

void Sheet::sum(int row, int col, int firstRow, int lastRow, double value, lxw_format *format)
{
    char from[16], to[16];
    lxw_rowcol_to_cell(from, firstRow, col);
    lxw_rowcol_to_cell(to, lastRow, col);
    // Cell names are zero-based, so col 2 with rows 1 to 9 gives "=SUM(C2:C10)".
    const QByteArray formula = QByteArrayLiteral("=SUM(") + from + ':' + to + ')';
    check(worksheet_write_formula_num(sheet_, row, col, formula.constData(), format, value));
    written(row);
    fit(col, QString::number(value, 'f', 0).size());
}

void Sheet::setWidths(lxw_format *format)
{
    // Two characters are added as padding, then the result is clamped: a 3-character column gets 6
    // and an 80-character one gets 60.
    for (int col = 0; col < widths_.size(); ++col)
        check(worksheet_set_column(sheet_, col, col, std::clamp(widths_[col] + 2, kMinWidth, kMaxWidth), format));
}

void Sheet::setUpPrinting(int headingRow)
{
    worksheet_set_landscape(sheet_);
    worksheet_set_paper(sheet_, kPaperA4);
    worksheet_fit_to_pages(sheet_, 1, 0);
    if (headingRow >= 0)
        check(worksheet_repeat_rows(sheet_, headingRow, headingRow));
    check(worksheet_set_footer(sheet_, kFooter));
}

void Sheet::finishTable(int head, int lastRow, int columns)
{
    worksheet_freeze_panes(sheet_, head + 1, 0);
    // With no data rows, max keeps the filter range on the heading row alone.
    check(worksheet_autofilter(sheet_, head, 0, std::max(head, lastRow), columns - 1));
    setWidths();
    setUpPrinting(head);
}

void Sheet::blank(int row, int col, lxw_format *format)
{
    // With no format nothing is written and nothing is counted, so the counts match what the file
    // holds.
    if (!format)
        return;
    check(worksheet_write_blank(sheet_, row, col, format));
    written(row);
}

void Sheet::written(int row)
{
    // Rows that were skipped stay at 0; XlsxReadBack drops trailing zero rows before comparing.
    if (cells_.size() <= row)
        cells_.resize(row + 1, 0);
    ++cells_[row];
}

void Sheet::fit(int col, qsizetype length)
{
    if (ignoreWidths_)
        return;
    if (widths_.size() <= col)
        widths_.resize(col + 1, 0);
    widths_[col] = std::max(widths_[col], double(length));
}

} // namespace xlsx
