/*
 * Supplies tests with the exact picker statements the report form hands to the search dialog, so a
 * test can run or compare them. rooms and lots splice a company number and a day into the text,
 * the day's single quotes doubled first; destinations takes no arguments. Every statement opens
 * with a constant "0 SEL" column, the column the dialog's rows are marked in.
 */
#pragma once
// The report form's three picker statements (rooms, destinations, lots), as
// the report filter form builds them, for the small demo day.
#include <QString>

namespace SearchTexts {

// Company 1 and its slaughter day of the small demo data.
inline constexpr int Company = 1;
// Kept as text because both statements compare it as a quoted literal.
inline const QString Day = QStringLiteral("10/11/2026");

inline QString destinations()
{
    // Destinations of type 'P', leaving out sigla values already in the form's list under key 3,
    // in priority order.
    return QStringLiteral(
        "select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo "
        "from zovek_pec.destino_abate d "
        "where d.tipo_destino = 'P' "
        "and not exists (select 1 from zovek.clausula_in c where c.chave = 3 and c.caracter = d.sigla) "
        "order by prioridade");
}

inline QString rooms(int company = Company, const QString &date = Day)
{
    // Doubling keeps the day inside its literal: "a'b" becomes "a''b".
    QString quoted = date;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    // Rooms of type 'C' not already listed under key 1, having an address in one of the company's
    // stores, and opened on the given day.
    return QStringLiteral("SELECT 0 SEL, C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", C.ATIVO "
                          "  FROM ZOVEK_MAT.CAMARA C "
                          " WHERE C.TIPO_CAMARA = 'C' "
                          "   AND C.CODIGO_CAMARA NOT IN (SELECT NUMERO FROM ZOVEK.CLAUSULA_IN C WHERE C.CHAVE = 1) "
                          "   AND EXISTS (SELECT 1 FROM ZOVEK_MAT.ENDERECO_ALMOXARIFADO E, ZOVEK_MAT.ALMOXARIFADO A "
                          "                WHERE E.ID_CAMARA = C.ID_CAMARA "
                          "                  AND A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO "
                          "                  AND A.CODIGO_EMPRESA = %1) "
                          "  AND EXISTS (SELECT 1  "
                          "                FROM ZOVEK_PEC.HISTORICO_ABERTURA_CAMARA H "
                          "               WHERE H.ID_CAMARA   =  C.ID_CAMARA  "
                          "                 AND H.DATA_ABATE  =  '%2')"
                          " ORDER BY C.CODIGO_CAMARA ASC   ")
        .arg(company)
        .arg(quoted);
}

inline QString lots(int company = Company, const QString &date = Day)
{
    QString quoted = date;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    // Lots of the day from the company's purchase orders, minus sequences listed under key 4; the
    // second shown column joins the sequence in parentheses with the farmer name and property from
    // package functions.
    return QStringLiteral(
               "select 0 SEL, l.sequencia \"Sequência\", "
               "'( '||l.sequencia||' )'||pkg_lote_abate.nome_pecuarista_lote(l.id_lote_abate)"
               "||' - '||pkg_lote_abate.propriedade_rural_lote(l.id_lote_abate) \"Propriedade Rural\" "
               "from zovek_pec.lote_abate l "
               "join zovek_pec.ordem_compra_gado o on o.id_ordem_compra_gado = l.id_ordem_compra_gado "
               "where o.codigo_empresa = %1 "
               "   and l.data =  '%2'"
               "   and not exists (select 1 from zovek.clausula_in c where c.chave = 4 and c.numero = l.sequencia) "
               " order by l.sequencia ")
        .arg(company)
        .arg(quoted);
}

} // namespace SearchTexts
