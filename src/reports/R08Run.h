#pragma once
// The run of the chilling-room mapping report without any window: operator
// filters in, scratch lists and parameters, data sets opened, ready for the
// template. The filter form and the headless "r08 report" command share it.
#include "R08DataSets.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the operator chose: the production line, the date and the three memos'
// lines as they stand (untrimmed), plus the two display options.
struct R08RunInput {
    double idLinhaProducao = 0;
    QDate dataAbate; // null: the date editor is empty
    QStringList destinos;
    QStringList lotes;
    QStringList camaras;
    bool exibirConformePara = true;
    bool exibirAssinatura = false;
};

namespace R08Rules {
// A memo line as an integer: optional leading blanks, an optional sign and
// decimal digits, nothing else (a trailing blank fails too). Throws
// ConvertError "'<line>' não é um valor inteiro válido." otherwise.
int memoLineToInteger(const QString &line);
// The lines of a memo's text (a final line break adds no line).
QStringList memoLines(const QString &text);
// The trimmed, non-empty lines joined by "," ("12,15"); not validated.
QString BuildRoomCodeList(const QStringList &lines);
} // namespace R08Rules

class R08Run {
public:
    explicit R08Run(R08DataSets &data) : data_(data) {}
    R08DataSets &data() const { return data_; }

    // List 3, filtrarProcedencia and listaProcedenciaFiltro (every value, as
    // the page header prints it) from the lines.
    void LoadDestinationFilter(const QStringList &lines);
    // List 4, filtrarLote and listaLoteFiltro (every value) from the lines; a
    // line that is not an integer throws ConvertError (the values before it
    // stay in the list).
    void LoadLotFilter(const QStringList &lines);
    // ImprimiDataEmissao (and, WithBandFlag, considerar_carcaca_A_AB) from
    // the company's parameters; a missing row or nulls give false / 0.
    enum class CompanyParameters { EmissionDate, WithBandFlag };
    void readCompanyParameters(const QVariant &codigoEmpresa, CompanyParameters which);

    // The run up to the output: lists 1, 3 and 4, the filter switches, the
    // room data set, the first room's half-carcasses (the other rooms' are
    // sent ahead and added when the layout reaches them) and the summary. Returns false when no room row was found; then nothing but
    // cds_Relatorio was opened. Throws ConvertError for a lot or room line
    // that is not an integer (before any report query runs) and
    // DatabaseError for database failures.
    //
    // With SummaryRows::WhenPrinted, the summary's statement is shaped but
    // runs only when the report reaches the summary (the first pages then
    // show sooner); the statement and its rows are the same.
    //
    // whileRoomsAreRead, when given, runs while the server works on the
    // rooms' statement (the client's own preparations: the report's
    // template, its fonts); the statement is then read.
    enum class SummaryRows { Now, WhenPrinted };
    bool prepare(const R08RunInput &input, SummaryRows summary = SummaryRows::Now,
                 const std::function<void()> &whileRoomsAreRead = {});

    // The message shown when prepare() finds nothing.
    static QString noDataMessage() { return QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "); }

private:
    R08DataSets &data_;
};
