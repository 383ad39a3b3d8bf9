/*
 * Turns the operator's memo lines into scratch lists and filter switches, reads the company's
 * parameters and drives R08DataSets through the run. memoLineToInteger validates lot and room
 * lines, memoLines splits a memo's text and BuildRoomCodeList joins the room lines spliced into
 * the summary. prepare binds the session first, loads lists 3, 4 and 1, optionally overlaps the
 * rooms' statement with caller work, then opens rooms, half-carcasses and summary in that order.
 */
#include "R08Run.h"

#include "DbHelpers.h"
#include "Errors.h"
#include "R08Sql.h"

using r08sql::key;
using r08sql::ListKey;

namespace R08Rules {

int memoLineToInteger(const QString &line)
{
    // fail always throws; its int return type only lets it stand in the return statements below.
    auto fail = [&]() -> int { throw ConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(line)); };
    int i = 0;
    const int n = line.size();
    // Only spaces are skipped: " 12" gives 12, while a tab before the digits fails as a non-digit.
    while (i < n && line.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (line.at(i) == QLatin1Char('-') || line.at(i) == QLatin1Char('+'))) {
        negative = line.at(i) == QLatin1Char('-');
        ++i;
    }
    // An empty line, a blank-only line or a sign alone ("-") fails here.
    if (i >= n)
        return fail();
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = line.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return fail();
        value = value * 10 + (c.unicode() - '0');
        // The value is built in 64 bits and checked after every digit, so a long digit string
        // stops before qint64 could overflow; 2147483648 itself passes so that "-2147483648"
        // reaches the sign step.
        if (value > qint64(2147483648LL))
            return fail();
    }
    if (negative)
        value = -value;
    // "2147483648" and "+2147483648" fail here; "-2147483648" passes.
    if (value > 2147483647LL || value < -2147483648LL)
        return fail();
    return int(value);
}

QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    // "\r\n" is replaced before a lone "\r", so "a\r\nb" gives {a, b} and not {a, "", b}.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    t.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a\nb\n" splits into {a, b, ""} and the last empty piece is dropped; only one is, so "a\n\n"
    // gives {a, ""}.
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString BuildRoomCodeList(const QStringList &lines)
{
    QStringList codes;
    // Blank lines are skipped and the rest trimmed: {" 12", "", "15 "} gives "12,15".
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            codes << line.trimmed();
    return codes.join(QLatin1Char(','));
}

} // namespace R08Rules

void R08Run::LoadDestinationFilter(const QStringList &lines)
{
    R08Filters &f = data_.filters;
    // List and switches are reset first, so no destination of an earlier run stays; if every line
    // is blank filtrarProcedencia stays 0.
    ClearInList(key(ListKey::Destinations));
    f.filtrarProcedencia = 0;
    f.listaProcedenciaFiltro.clear();
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        AddInListValue(key(ListKey::Destinations), QVariant(line));
        f.filtrarProcedencia = 1;
        // The separator goes only before the second and later values: lines "A", " ", "B" give "A,
        // B".
        if (!f.listaProcedenciaFiltro.trimmed().isEmpty())
            f.listaProcedenciaFiltro += QStringLiteral(", ");
        f.listaProcedenciaFiltro += line;
    }
    if (f.listaProcedenciaFiltro.trimmed().isEmpty())
        f.listaProcedenciaFiltro = QStringLiteral("<Todas>");
}

void R08Run::LoadLotFilter(const QStringList &lines)
{
    R08Filters &f = data_.filters;
    ClearInList(key(ListKey::Lots));
    f.filtrarLote = 0;
    f.listaLoteFiltro.clear();
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // The caption keeps the line as typed while the list gets the converted number: " 7" is
        // listed as 7 and printed as " 7".
        AddInListValue(key(ListKey::Lots), QVariant(R08Rules::memoLineToInteger(line)));
        f.filtrarLote = 1;
        if (!f.listaLoteFiltro.trimmed().isEmpty())
            f.listaLoteFiltro += QStringLiteral(", ");
        f.listaLoteFiltro += line;
    }
    if (f.listaLoteFiltro.trimmed().isEmpty())
        f.listaLoteFiltro = QStringLiteral("<Todas>");
}

void R08Run::readCompanyParameters(const QVariant &codigoEmpresa, CompanyParameters which)
{
    const bool withBandFlag = which == CompanyParameters::WithBandFlag;
    SqlQuery q;
    if (withBandFlag)
        q.setSql({QStringLiteral("select data_emissao_relatorio, utiliza_desclassificacao_banda"),
                  QStringLiteral("  from zovek_pec.parametros"),
                  QStringLiteral("  where codigo_empresa = :codigo_empresa")});
    else
        q.setSql({QStringLiteral("select data_emissao_relatorio"), QStringLiteral("  from zovek_pec.parametros"),
                  QStringLiteral("  where codigo_empresa = :codigo_empresa")});
    // The company code is passed as a double, or as a null parameter when it is null.
    q.setParam(QStringLiteral("codigo_empresa"),
               codigoEmpresa.isNull() ? QVariant() : QVariant(codigoEmpresa.toDouble()));
    SqlResult r = q.run();
    bool emissao = false;
    int banda = 0;
    // Without a row both keep their defaults; the emission date prints only when the column holds
    // exactly 1.
    if (r.next()) {
        const QVariant e = r.value(0);
        emissao = !e.isNull() && e.toInt() == 1;
        if (withBandFlag) {
            const QVariant b = r.value(1);
            banda = b.isNull() ? 0 : b.toInt();
        }
    }
    data_.filters.ImprimiDataEmissao = emissao;
    // With EmissionDate the band flag keeps whatever value it had before.
    if (withBandFlag)
        data_.filters.considerar_carcaca_A_AB = banda;
}

bool R08Run::prepare(const R08RunInput &input, SummaryRows summary, const std::function<void()> &whileRoomsAreRead)
{
    R08Filters &f = data_.filters;
    // Lists, rooms and half-carcasses of one session, from here on.
    data_.bindRunSession();
    LoadDestinationFilter(input.destinos);
    LoadLotFilter(input.lotes);
    // A room line that is not an integer throws after lists 3 and 4 are loaded but before any
    // report query runs.
    ClearInList(key(ListKey::Rooms));
    f.exibirAssinatura = input.exibirAssinatura;
    for (const QString &line : input.camaras)
        if (!line.trimmed().isEmpty())
            AddInListValue(key(ListKey::Rooms), QVariant(R08Rules::memoLineToInteger(line)));

    f.idLinhaProducao = input.idLinhaProducao;
    f.dataAbate = input.dataAbate;
    // The rooms' statement is sent before the callback so the server works while the client does;
    // on any exception the statements sent ahead are given up before rethrowing.
    if (whileRoomsAreRead) {
        data_.sendRelatorio();
        try {
            whileRoomsAreRead();
        } catch (...) {
            data_.cancelSentStatements();
            throw;
        }
    }
    data_.openRelatorio();
    // An empty run stops before half-carcasses and summary, and exibirConformePara keeps its
    // earlier value.
    if (data_.cds_Relatorio->isEmpty())
        return false;

    data_.OpenClassifiedData();
    // Every code spliced into the summary passed the integer conversion above.
    if (summary == SummaryRows::Now)
        data_.openResumo(R08Rules::BuildRoomCodeList(input.camaras));
    else
        data_.prepareResumo(R08Rules::BuildRoomCodeList(input.camaras));
    f.exibirConformePara = input.exibirConformePara;
    return true;
}
