/*
 * Writes a CheckSheets record as an .xlsx workbook of three sheets: checked, missing and not on
 * the map, in that order. save validates the target, then hands AtomicFile a callback that runs a
 * Writer on the temporary part file it is given. The Writer creates its cell formats up front and
 * writes each sheet's header and table through xlsx::Sheet. It collects each sheet's cellsPerRow
 * and passes them all to the book's close.
 */
#include "CheckSpreadsheet.h"

#include "AtomicFile.h"
#include "Errors.h"
#include "XlsxBook.h"

#include <QFileInfo>
#include <QStringList>

namespace CheckSpreadsheet {

namespace {
constexpr lxw_color_t kHeadingSilver = 0xC0C0C0; // as the report's spreadsheet

class Writer {
public:
    Writer(const CheckSheets &sheets, const QString &file, const QString &shownAs)
        : sheets_(sheets), book_(file, shownAs)
    {
        // Formats come from the book before any sheet is written, and every sheet shares the same
        // five.
        title_ = book_.format();
        format_set_bold(title_);
        format_set_font_size(title_, 14);
        label_ = book_.format();
        format_set_bold(label_);
        heading_ = book_.format();
        format_set_bold(heading_);
        format_set_bg_color(heading_, kHeadingSilver);
        format_set_border(heading_, LXW_BORDER_THIN);
        when_ = book_.format();
        format_set_num_format(when_, "dd/mm/yyyy hh:mm:ss");
        format_set_align(when_, LXW_ALIGN_LEFT);
        sisbov_ = book_.format();
        format_set_num_format(sisbov_, "@"); // text, also when typed over
    }

    void run()
    {
        lxw_doc_properties properties{};
        const QByteArray title("R08 - Conferência do Mapeamento de Câmaras de Resfriamento");
        const QByteArray subject = xlsx::utf8(sheets_.title);
        properties.title = const_cast<char *>(title.constData());
        properties.subject = const_cast<char *>(subject.constData());
        // Properties are set before the sheets; the QByteArrays outlive the call, as the struct
        // holds only pointers into their data.
        xlsx::check(workbook_set_properties(book_.get(), &properties));
        // The flags pick extra columns: read adds the reading time and value, and note adds the
        // occurrence; only the not-on-map sheet has both.
        write(CheckSheets::checkedSheet(), sheets_.checked, true, false);
        write(CheckSheets::missingSheet(), sheets_.missing, false, false);
        write(CheckSheets::notOnMapSheet(), sheets_.notOnMap, true, true);
        book_.close(cellsPerRow_);
    }

private:
    // The title and what was checked above the table; returns the first row
    // after them.
    int header(xlsx::Sheet &sheet, int rows)
    {
        sheet.ignoreWidths(true);
        sheet.text(0, 0, QStringLiteral("R08 - Conferência do Mapeamento de Câmaras de Resfriamento"), title_);
        sheet.text(1, 0, QStringLiteral("Conferência:"), label_);
        sheet.text(1, 1, sheets_.title);
        sheet.text(2, 0, QStringLiteral("Câmara conferida:"), label_);
        sheet.text(2, 1, sheets_.room.isEmpty() ? QStringLiteral("<Todas>") : sheets_.room);
        sheet.text(3, 0, QStringLiteral("Planilha gravada em:"), label_);
        sheet.dateTime(3, 1, sheets_.savedAt, when_, 19);
        sheet.text(4, 0, QStringLiteral("Linhas:"), label_);
        sheet.number(4, 1, rows);
        sheet.ignoreWidths(false);
        // The header fills rows 0 to 4, so returning 6 leaves row 5 blank before the column
        // headings.
        return 6;
    }

    // A lot or sequence is a number on the map; kept as text if not.
    static void numberOrText(xlsx::Sheet &sheet, int row, int col, const QString &value)
    {
        bool ok = false;
        // "12" becomes the number 12, while "12A" or an empty value stays text; a value like "007"
        // is stored as 7.
        const double n = value.toDouble(&ok);
        if (ok)
            sheet.number(row, col, n);
        else
            sheet.text(row, col, value);
    }

    void write(const QString &name, const std::vector<CheckSheets::Row> &rows, bool read, bool note)
    {
        xlsx::Sheet sheet(book_.get(), name);
        const int head = header(sheet, int(rows.size()));
        QStringList names{QStringLiteral("Câmara"), QStringLiteral("Lote"),        QStringLiteral("Seq."),
                          QStringLiteral("Banda"),  QStringLiteral("Habilitação"), QStringLiteral("SISBOV")};
        // The headings follow the columns written below: six fixed ones, then columns 6 and 7 for
        // a read, then column 8 for a note.
        if (read)
            names << QStringLiteral("Hora da Leitura") << QStringLiteral("Leitura");
        if (note)
            names << QStringLiteral("Ocorrência");
        for (int col = 0; col < names.size(); ++col)
            sheet.text(head, col, names[col], heading_);
        int row = head + 1;
        for (const CheckSheets::Row &r : rows) {
            sheet.text(row, 0, r.room);
            numberOrText(sheet, row, 1, r.lot);
            numberOrText(sheet, row, 2, r.sequence);
            sheet.text(row, 3, r.band);
            sheet.text(row, 4, r.kind);
            sheet.text(row, 5, r.id, sisbov_);
            if (read) {
                sheet.dateTime(row, 6, r.at, when_, 19);
                sheet.text(row, 7, r.read);
            }
            if (note)
                sheet.text(row, 8, r.note);
            ++row;
        }
        // With no rows, row - 1 equals head, so the table spans only its heading row.
        sheet.finishTable(head, row - 1, int(names.size()));
        // One entry per sheet, in the order the sheets are written, for close in run.
        cellsPerRow_ << sheet.cellsPerRow();
    }

    const CheckSheets &sheets_;
    xlsx::Book book_;
    QVector<QVector<int>> cellsPerRow_;
    lxw_format *title_ = nullptr;
    lxw_format *label_ = nullptr;
    lxw_format *heading_ = nullptr;
    lxw_format *when_ = nullptr;
    lxw_format *sisbov_ = nullptr;
};
} // namespace

void save(const CheckSheets &sheets, const QString &path)
{
    // A non-empty problem text aborts before any file is touched.
    const QString problem = support::AtomicFile::targetProblem(path);
    if (!problem.isEmpty())
        throw R08Error(problem);
    // The lambda's part is the file AtomicFile actually writes, while path is given to the book as
    // its shown name.
    support::AtomicFile::write(QFileInfo(path).absoluteFilePath(),
                               [&](const QString &part) { Writer(sheets, part, path).run(); });
}

} // namespace CheckSpreadsheet
