/*
 * Writes a run as a workbook with three sheets: each room's half-carcasses, the summary with a
 * totals row, and the legends. Writer reads the filters from the first room row and R08Filters,
 * sets the document and custom properties, then writes the sheets in that order, collecting each
 * sheet's cells per row for closing the book. writeAs refuses a run without room rows or an open
 * half-carcass set; save writes through AtomicFile into a part file while messages name the target
 * path.
 */
#include "R08Spreadsheet.h"

#include "AtomicFile.h"
#include "DataSet.h"
#include "Errors.h"
#include "Formats.h"
#include "R08DataSets.h"
#include "XlsxBook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace R08Spreadsheet {

QString mappingSheet()
{
    return QStringLiteral("Mapeamento");
}
QString summarySheet()
{
    return QStringLiteral("Resumo");
}
QString legendsSheet()
{
    return QStringLiteral("Legendas");
}

namespace {

// Written in the first cell of every sheet and used as the document title.
const char *const kTitle = "R08 - Mapeamento de Câmaras de Resfriamento";
constexpr lxw_color_t kRenderingRed = 0xFF0000;  // the pages' clRed
constexpr lxw_color_t kHeadingSilver = 0xC0C0C0; // the pages' clSilver

using xlsx::check;
using xlsx::Sheet;
using xlsx::toExcel;
using xlsx::utf8;

// The run's filters as the page header prints them.
struct Filters {
    QString linha;
    QDate data;
    QString habilitacao;
    QString lote;
    QString camara;
    QString usuario;

    // The same five captions as the page header, with the date formatted here as dd/MM/yyyy; a
    // null date gives the caption with nothing after it.
    QStringList lines() const
    {
        return {QStringLiteral("Linha Produção: ") + linha,
                QStringLiteral("Data do Abate: ") + data.toString(QStringLiteral("dd/MM/yyyy")),
                QStringLiteral("Habilitação: ") + habilitacao, QStringLiteral("Lote: ") + lote,
                QStringLiteral("Câmara: ") + camara};
    }
};

class Writer {
public:
    // Writes file; messages name shownAs (the target of a part file).
    Writer(R08DataSets &data, const QString &file, const QString &shownAs) : data_(data), book_(file, shownAs)
    {
        // The formats live in the book and are shared by all three sheets, so they must exist
        // before any sheet writes a cell.
        makeFormats();
    }

    void run()
    {
        // filters_ must be read before setProperties and the header blocks use it; close comes
        // last, with the counts of every sheet.
        readFilters();
        setProperties();
        writeMapping();
        writeSummary();
        writeLegends();
        book_.close(cellsPerRow_);
    }

private:
    // Each call adds a new format to the book.
    lxw_format *format() { return book_.format(); }

    void makeFormats()
    {
        title_ = format();
        format_set_bold(title_);
        format_set_font_size(title_, 14);
        label_ = format();
        format_set_bold(label_);
        filterDate_ = format();
        format_set_num_format(filterDate_, "dd/mm/yyyy");
        format_set_align(filterDate_, LXW_ALIGN_LEFT);
        heading_ = format();
        format_set_bold(heading_);
        format_set_bg_color(heading_, kHeadingSilver);
        format_set_border(heading_, LXW_BORDER_THIN);
        closing_ = format();
        format_set_num_format(closing_, "dd/mm/yyyy hh:mm");
        sisbov_ = format();
        format_set_num_format(sisbov_, "@"); // text, also when typed over
        rendering_ = format();
        format_set_bg_color(rendering_, kRenderingRed);
        format_set_font_color(rendering_, LXW_COLOR_WHITE);
        total_ = format();
        format_set_bold(total_);
        format_set_top(total_, LXW_BORDER_THIN);
    }

    void readFilters()
    {
        const R08Filters &f = data_.filters;
        DataSet *rooms = data_.cds_Relatorio;
        // Row 0 is read directly; writeAs has already ensured that cds_Relatorio has at least one
        // row.
        filters_.linha = rooms->value(0, rooms->fieldByName(QStringLiteral("DESCRICAO_LINHA"))->index()).toString();
        filters_.camara =
            rooms->value(0, rooms->fieldByName(QStringLiteral("DESCRICAOFILTROCAMARA"))->index()).toString();
        filters_.usuario = rooms->value(0, rooms->fieldByName(QStringLiteral("USUARIO"))->index()).toString();
        // Date, destination and lot captions come from the filters, not from the room row.
        filters_.data = f.dataAbate;
        filters_.habilitacao = f.listaProcedenciaFiltro;
        filters_.lote = f.listaLoteFiltro;
    }

    void setProperties()
    {
        const QByteArray title(kTitle);
        // For example "Linha Produção: X - Data do Abate: 05/03/2024".
        const QByteArray subject = utf8(filters_.lines().mid(0, 2).join(QStringLiteral(" - ")));
        const QByteArray author = utf8(filters_.usuario);
        const QByteArray keywords("R08");
        const QByteArray comments = utf8(filters_.lines().join(QLatin1Char('\n')));
        // Zero-initialised so the fields not set stay null; the QByteArrays above keep the texts
        // alive until workbook_set_properties returns, and const_cast only fits the struct's char
        // pointers.
        lxw_doc_properties properties{};
        properties.title = const_cast<char *>(title.constData());
        properties.subject = const_cast<char *>(subject.constData());
        properties.author = const_cast<char *>(author.constData());
        properties.keywords = const_cast<char *>(keywords.constData());
        properties.comments = const_cast<char *>(comments.constData());
        check(workbook_set_properties(book_.get(), &properties));

        // One property per filter, for programs that read them.
        check(workbook_set_custom_property_string(book_.get(), "Linha Produção", utf8(filters_.linha).constData()));
        // An empty date editor gives a null date, and then no date property is written at all.
        if (filters_.data.isValid()) {
            lxw_datetime date = toExcel(QDateTime(filters_.data, QTime(0, 0)));
            check(workbook_set_custom_property_datetime(book_.get(), "Data do Abate", &date));
        }
        check(workbook_set_custom_property_string(book_.get(), "Habilitação", utf8(filters_.habilitacao).constData()));
        check(workbook_set_custom_property_string(book_.get(), "Lote", utf8(filters_.lote).constData()));
        check(workbook_set_custom_property_string(book_.get(), "Câmara", utf8(filters_.camara).constData()));
    }

    // The title and the filters above a sheet's table; returns the first
    // row after them.
    int writeHeaderBlock(Sheet &sheet)
    {
        sheet.ignoreWidths(true);
        // Title in row 0, the five labels in column 0 of rows 1 to 5 and their values in column 1.
        sheet.text(0, 0, QString::fromUtf8(kTitle), title_);
        const QStringList labels{QStringLiteral("Linha Produção:"), QStringLiteral("Data do Abate:"),
                                 QStringLiteral("Habilitação:"), QStringLiteral("Lote:"), QStringLiteral("Câmara:")};
        for (int i = 0; i < labels.size(); ++i)
            sheet.text(1 + i, 0, labels[i], label_);
        sheet.text(1, 1, filters_.linha);
        sheet.dateTime(2, 1, QDateTime(filters_.data, QTime(0, 0)), filterDate_, 10);
        sheet.text(3, 1, filters_.habilitacao);
        sheet.text(4, 1, filters_.lote);
        sheet.text(5, 1, filters_.camara);
        sheet.ignoreWidths(false);
        // Row 6 is left blank, so the table's heading row is 7.
        return 7;
    }

    void headings(Sheet &sheet, int row, const QStringList &names)
    {
        for (int col = 0; col < names.size(); ++col)
            sheet.text(row, col, names[col], heading_);
    }

    bool conformePara() const { return data_.filters.exibirConformePara; }

    void writeMapping()
    {
        Sheet sheet(book_.get(), mappingSheet());
        const int head = writeHeaderBlock(sheet);
        QStringList names{QStringLiteral("Câmara"),
                          QStringLiteral("Data Fechamento"),
                          QStringLiteral("Maturação"),
                          QStringLiteral("Lote"),
                          QStringLiteral("Seq."),
                          QStringLiteral("Banda"),
                          QStringLiteral("Habilitação"),
                          QStringLiteral("SISBOV"),
                          QStringLiteral("Motivo Desclassificação")};
        // The Conforme Para column exists only with this option; the loop below writes column 9
        // under the same test, so headings and cells stay aligned.
        if (conformePara())
            names << QStringLiteral("Conforme Para");
        headings(sheet, head, names);

        // Without pages laid out, the rooms after the first are not in yet.
        data_.addOtherRooms();
        DataSet *rooms = data_.cds_Relatorio;
        DataSet *halves = data_.cds_classificado;
        const int camara = rooms->fieldByName(QStringLiteral("CAMARA"))->index();
        const int fechamento = rooms->fieldByName(QStringLiteral("DATA_FECHAMENTO_CAMARA"))->index();
        const int maturacao = rooms->fieldByName(QStringLiteral("DESC_MATURACAO"))->index();
        DataSetField *fechamentoField = rooms->field(fechamento);
        const int lote = halves->fieldByName(QStringLiteral("SEQ_LOTE"))->index();
        const int seq = halves->fieldByName(QStringLiteral("SEQUENCIA_ABATE"))->index();
        const int banda = halves->fieldByName(QStringLiteral("BANDA"))->index();
        const int classificacao = halves->fieldByName(QStringLiteral("CLASSIFICACAO"))->index();
        const int numeroDia = halves->fieldByName(QStringLiteral("NUMERO_DIA"))->index();
        const int anomalias = halves->fieldByName(QStringLiteral("ANOMALIAS"))->index();
        const int status = halves->fieldByName(QStringLiteral("STATUS"))->index();
        const int graxaria = halves->fieldByName(QStringLiteral("GRAXARIA"))->index();

        // The pages list each room row's half-carcasses through the master
        // link; the room cursor is put back where it was.
        const int roomRow = rooms->recNo();
        int row = head + 1;
        for (int r = 0; r < rooms->recordCount(); ++r) {
            // Moving the room cursor makes cds_classificado show that room's half-carcasses, so
            // recordCount and row indexes below are per room; the closing date is read from the
            // field, hence from this current row. Room rows with 3 and 2 halves fill sheet rows
            // head+1 to head+5.
            rooms->setRecNo(r);
            const QString roomText = rooms->value(r, camara).toString();
            const QDateTime closing = fechamentoField->asDateTime();
            const QString maturation = rooms->value(r, maturacao).toString();
            // The sheet row advances per half-carcass, so a room without any adds no line.
            for (int h = 0; h < halves->recordCount(); ++h, ++row) {
                sheet.text(row, 0, roomText);
                sheet.dateTime(row, 1, closing, closing_, 16);
                sheet.text(row, 2, maturation);
                numberOrBlank(sheet, row, 3, halves->value(h, lote));
                numberOrBlank(sheet, row, 4, halves->value(h, seq));
                sheet.text(row, 5, halves->value(h, banda).toString());
                sheet.text(row, 6, halves->value(h, classificacao).toString());
                // NUMERO_DIA is written as text with a text format, so its digits are not turned
                // into a number.
                sheet.text(row, 7, ValueToText(halves->value(h, numeroDia)), sisbov_);
                sheet.text(row, 8, halves->value(h, anomalias).toString());
                if (conformePara()) {
                    // GRAXARIA equal to 1 paints the status cell red with white text; any other
                    // value, or null (0 as a double), leaves it unformatted.
                    const bool rendering = halves->value(h, graxaria).toDouble() == 1;
                    sheet.text(row, 9, halves->value(h, status).toString(), rendering ? rendering_ : nullptr);
                }
            }
        }
        // A negative position means no current row, and then the cursor is not put back.
        if (roomRow >= 0)
            rooms->setRecNo(roomRow);
        // With no half-carcass at all the table ends on its heading row.
        finishTable(sheet, head, row - 1, names.size());
    }

    static void numberOrBlank(Sheet &sheet, int row, int col, const QVariant &value)
    {
        // A null leaves the cell empty rather than writing 0.
        if (!value.isNull())
            sheet.number(row, col, value.toDouble());
    }

    void finishTable(Sheet &sheet, int head, int lastRow, int columns)
    {
        sheet.finishTable(head, lastRow, columns);
        // Appended in sheet order, the order in which the book gets them when it closes.
        cellsPerRow_ << sheet.cellsPerRow();
    }

    void writeSummary()
    {
        // cds_Resumo here and the three legends in writeLegends are read only after this fetch.
        data_.fetchSummaryAndLegends();
        Sheet sheet(book_.get(), summarySheet());
        const int head = writeHeaderBlock(sheet);
        QStringList names{QStringLiteral("Câmara"), QStringLiteral("Habilitação")};
        if (conformePara())
            names << QStringLiteral("Conforme Para");
        names << QStringLiteral("Motivo Desclassificação") << QStringLiteral("Total")
              << QStringLiteral("Desclassificadas Abate") << QStringLiteral("Habilitadas p/ Exportação");
        headings(sheet, head, names);

        DataSet *summary = data_.cds_Resumo;
        // The text columns follow the headings' order: Câmara, Habilitação, Conforme Para when
        // shown, then Motivo Desclassificação; the counts come after them.
        QVector<int> texts{summary->fieldByName(QStringLiteral("CAMARA"))->index(),
                           summary->fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"))->index()};
        if (conformePara())
            texts << summary->fieldByName(QStringLiteral("STATUS"))->index();
        texts << summary->fieldByName(QStringLiteral("ANOMALIAS"))->index();
        const QVector<int> counts{summary->fieldByName(QStringLiteral("TOTAL_CAMARA"))->index(),
                                  summary->fieldByName(QStringLiteral("DESCLASSIFICADOS"))->index(),
                                  summary->fieldByName(QStringLiteral("CLASSIFICADOS"))->index()};
        // The column totals are summed here while writing and handed to each sum cell together
        // with its cell range.
        QVector<double> totals(counts.size(), 0);
        int row = head + 1;
        for (int r = 0; r < summary->recordCount(); ++r, ++row) {
            int col = 0;
            for (int field : texts)
                sheet.text(row, col++, summary->value(r, field).toString());
            for (int i = 0; i < counts.size(); ++i, ++col) {
                const double value = summary->value(r, counts[i]).toDouble();
                totals[i] += value;
                sheet.number(row, col, value);
            }
        }
        const int lastRow = row - 1;
        sheet.text(row, 0, QStringLiteral("Total"), total_);
        // The empty text cells carry the total format, so the row's bold and top border run under
        // every text column.
        for (int col = 1; col < texts.size(); ++col)
            sheet.text(row, col, QString(), total_);
        for (int i = 0; i < counts.size(); ++i)
            sheet.sum(row, int(texts.size()) + i, head + 1, std::max(head + 1, lastRow), totals[i], total_);
        // The table spans the heading and the data rows; the Total row stays outside it.
        finishTable(sheet, head, lastRow, names.size());
    }

    void writeLegends()
    {
        Sheet sheet(book_.get(), legendsSheet());
        int row = writeHeaderBlock(sheet);
        // row is captured by reference, so each legend starts where the previous one ended: a
        // two-cell heading, one row per code and description, then a blank row.
        const auto legend = [&](const QString &title, DataSet *rows, const QString &codeField) {
            sheet.text(row, 0, title, heading_);
            sheet.text(row, 1, QString(), heading_);
            ++row;
            const int code = rows->fieldByName(codeField)->index();
            const int description = rows->fieldByName(QStringLiteral("DESCRICAO"))->index();
            for (int r = 0; r < rows->recordCount(); ++r, ++row) {
                const QVariant value = rows->value(r, code);
                // Text codes go in as text, other codes as numbers, and a null code leaves the
                // cell blank.
                if (value.metaType().id() == QMetaType::QString)
                    sheet.text(row, 0, value.toString());
                else
                    numberOrBlank(sheet, row, 0, value);
                sheet.text(row, 1, rows->value(r, description).toString());
            }
            ++row; // a blank line between legends
        };
        legend(QStringLiteral("Legenda Habilitações"), data_.cds_Legenda,
               QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
        if (conformePara())
            legend(QStringLiteral("Legenda Conforme Para"), data_.cds_ConformePara,
                   QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
        // The anomalies legend is keyed on CODIGO, the other two on CLASSIFICACAO_RASTREABILIDADE.
        legend(QStringLiteral("Legenda Anomalias"), data_.cds_LegendaAnomalias, QStringLiteral("CODIGO"));
        sheet.setWidths();
        sheet.setUpPrinting(-1); // three legends, each with its own heading
        // The legends are not one table, so finishTable is not used and the counts are appended
        // directly.
        cellsPerRow_ << sheet.cellsPerRow();
    }

    R08DataSets &data_;
    xlsx::Book book_;
    QVector<QVector<int>> cellsPerRow_; // of each sheet, in their order
    Filters filters_;
    lxw_format *title_ = nullptr;
    lxw_format *label_ = nullptr;
    lxw_format *filterDate_ = nullptr;
    lxw_format *heading_ = nullptr;
    lxw_format *closing_ = nullptr;
    lxw_format *sisbov_ = nullptr;
    lxw_format *rendering_ = nullptr;
    lxw_format *total_ = nullptr;
};

} // namespace

namespace {
void writeAs(R08DataSets &data, const QString &file, const QString &shownAs)
{
    // Checked before any Writer, and so its book, is created.
    if (!data.cds_Relatorio->isOpen() || data.cds_Relatorio->isEmpty() || !data.cds_classificado->isOpen())
        throw R08Error(QStringLiteral("Não há relatório para gravar em planilha."));
    Writer(data, file, shownAs).run();
}
} // namespace

void write(R08DataSets &data, const QString &path)
{
    // The same path is both the file written and the name in messages.
    writeAs(data, path, path);
}

void save(R08DataSets &data, const QString &path, const std::function<void(const QString &)> &partFileChanged)
{
    // The target is checked before anything is written; a non-empty text is the problem, thrown as
    // the message.
    const QString problem = support::AtomicFile::targetProblem(path);
    if (!problem.isEmpty())
        throw R08Error(problem);
    // The workbook is written into the part file that AtomicFile provides, while errors still name
    // path; partFileChanged receives that part file's name.
    support::AtomicFile::write(
        QFileInfo(path).absoluteFilePath(), [&](const QString &part) { writeAs(data, part, path); }, partFileChanged);
}

} // namespace R08Spreadsheet
