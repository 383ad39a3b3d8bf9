/*
 * Builds the PostgreSQL texts of the report's data sets as lists of lines. The three half-carcass
 * queries (classificado, resumo, lotes) are each a UNION ALL of four branches. Each branch comes
 * from branch(kind, bandB, conforme), which joins select, from and where lines, and Kind picks the
 * columns, joins and split test. relatorio groups two per-band inner branches, and the remaining
 * texts are fixed strings split at newlines. All of them bind :ID_LINHA_PRODUCAO and :DATA_ABATE,
 * most bind :ID_CAMARA, and their sub-selects read the CLAUSULA_IN lists by CHAVE, so what those
 * lists hold at execution decides the rows. withRoomList rewrites the room parameter after
 * assembly.
 */
#include "R08Sql.h"

#include <QRegularExpression>

namespace r08sql {

namespace {

// ---------------------------------------------------------------------------
// Building blocks shared by the four-branch half-carcass queries
// (Q_Classificado, Q_Resumo, Q_Lotes). Branches 1/2: band A (or the whole
// carcass, 'AB', for a company that does not classify by band); branches 3/4:
// band B, only for companies that classify by band. Odd branches are the
// conforming rows, even ones the non-conforming rows.
// ---------------------------------------------------------------------------
enum class Kind { Classificado, Resumo, Lotes };

// Labels a band-A branch 'A' only when the company's parameters row has
// UTILIZA_DESCLASSIFICACAO_BANDA = 1. A flag of 0, a null flag, or no parameters row at all (PR is
// LEFT JOINed) gives 'AB', the whole carcass. The same text is both selected as BANDA and compared
// with HH.BANDA, so anomalies are matched under the label the row shows.
const char *const kBandA = "CASE COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) WHEN 1 THEN 'A' ELSE 'AB' END";
// A plain literal: band-B branches also get the banding-company condition in whereLines, so a
// company that does not classify by band yields no 'B' rows.
const char *const kBandB = "'B'";

// Returns SQL text, not a value; callers splice it with arg() into SELECT lists, the anomaly test
// and the package calls.
QString bandValue(bool bandB)
{
    return QString::fromLatin1(bandB ? kBandB : kBandA);
}
// Band B reads the _B twin columns (R.ID_TIPIFICACAO_B, R.PROCEDENCIA_CAMARA_B, ...); band A reads
// the unsuffixed ones.
QString sfx(bool bandB)
{
    return bandB ? QStringLiteral("_B") : QString();
}

// STATUS: the rendering reason for a carcass sent to rendering, otherwise the
// destinations the half-carcass conforms to; at most 100 characters.
QString statusExpr(bool bandB)
{
    // A carcass with T.GRAXARIA = 1 shows its rendering reason instead of its destinations. Either
    // text is cut to its first 100 characters by substr.
    return QStringLiteral("substr(CASE WHEN T.GRAXARIA = 1 THEN T.MOTIVO_DESCLASSIFICACAO"
                          " ELSE pkg_destino_abate.concatena_destino_camara(R.ID_REGISTRO_ABATE, %1) END, 1, 100)")
        .arg(bandValue(bandB));
}

// ANOMALIAS: anomaly codes at the chilling-room control point, first 40 characters.
QString anomaliasExpr(bool bandB)
{
    // Asks the package for the anomalies at the 'CAM' point under the branch's band label; longer
    // lists are cut at 40 characters.
    return QStringLiteral(
               "substr(pkg_historico_anomalia.concatena_anomalias_ponto_ctrl(R.ID_REGISTRO_ABATE, 'CAM', 0, 0, %1), 1, 40)")
        .arg(bandValue(bandB));
}

// Sources and joins of one branch. Q_Lotes resolves the destination without
// the chilling-room destination.
QStringList fromLines(Kind kind, bool bandB)
{
    const QString b = sfx(bandB);
    QStringList l;
    l << QStringLiteral("  FROM ZOVEK_PEC.REGISTRO_ABATE R");
    // Only the Classificado SELECT reads D.* and M.DESCRICAO. LEFT joins keep a half-carcass that
    // has no DIA row or no reason.
    if (kind == Kind::Classificado) {
        l << QStringLiteral("  LEFT JOIN ZOVEK_PEC.DIA D ON D.ID_DIA = R.ID_DIA")
          << QStringLiteral("  LEFT JOIN ZOVEK_PEC.MOTIVO_DESCLASSIFICACAO M ON R.MOTIVO_DESCLASSIFICACAO = M.SIGLA");
    }
    // Inner joins drop any half-carcass lacking a lot, purchase order, production line,
    // typification or address. The parameters row is optional.
    l << QStringLiteral("  JOIN ZOVEK_PEC.LOTE_ABATE L ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE")
      << QStringLiteral("  JOIN ZOVEK_PEC.ORDEM_COMPRA_GADO OC ON L.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO")
      << QStringLiteral("  LEFT JOIN ZOVEK_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA")
      << QStringLiteral("  JOIN ZOVEK_PCP.LINHA_PRODUCAO LP ON OC.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO"
                        " AND R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA")
      << QStringLiteral("  JOIN ZOVEK_PEC.TIPIFICACAO_GADO T ON R.ID_TIPIFICACAO%1 = T.ID_TIPIFICACAO_GADO").arg(b)
      << (bandB
              // A band B without an address of its own hangs where band A hangs.
              ? QStringLiteral(
                  "  JOIN ZOVEK_MAT.ENDERECO_ALMOXARIFADO E ON COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B, R.ID_ENDERECO_ALMOXARIFADO) = E.ID_ENDERECO_ALMOXARIFADO")
              : QStringLiteral(
                  "  JOIN ZOVEK_MAT.ENDERECO_ALMOXARIFADO E ON R.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO"));
    // Lotes resolves the destination from PROCEDENCIA_CLASSFINAL and then the lot's destination.
    // The other kinds try the chilling-room destination first.
    if (kind == Kind::Lotes)
        l << QStringLiteral("  JOIN ZOVEK_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE ="
                            " COALESCE(R.PROCEDENCIA_CLASSFINAL%1, L.ID_DESTINO_ABATE)")
                 .arg(b);
    else
        l << QStringLiteral("  JOIN ZOVEK_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE ="
                            " COALESCE(R.PROCEDENCIA_CAMARA%1, R.PROCEDENCIA_CLASSFINAL%1, L.ID_DESTINO_ABATE)")
                 .arg(b);
    // Comma (cross) join; whereLines ties it to the address with C.id_camara = E.Id_Camara, so
    // Resumo can select the room's number and description.
    if (kind == Kind::Resumo)
        l << QStringLiteral("     , ZOVEK_MAT.CAMARA C");
    return l;
}

// The two list switches: one text serves filtered and unfiltered runs.
QStringList switchLines()
{
    // Each switch is an OR of "flag = 1 and value in the list" and "flag = 0". Example:
    // :FILTRARLOTE = 1 with list 4 holding {12, 15} keeps only lots 12 and 15, while :FILTRARLOTE
    // = 0 ignores the list. With flag 1 and an empty list no row passes.
    return {
        QStringLiteral("   AND (((:FILTRARPROCEDENCIA = 1) AND"),
        QStringLiteral("(DA.SIGLA IN (SELECT CARACTER FROM ZOVEK.CLAUSULA_IN WHERE CHAVE = 3))) OR"),
        QStringLiteral("(:FILTRARPROCEDENCIA = 0))"),
        QStringLiteral("   AND (((:FILTRARLOTE = 1) AND"),
        QStringLiteral("(L.SEQUENCIA IN (SELECT NUMERO FROM ZOVEK.CLAUSULA_IN WHERE CHAVE = 4))) OR"),
        QStringLiteral("(:FILTRARLOTE = 0))"),
    };
}

// Non-conformity: an NR/NE anomaly of the half-carcass at a control point
// before the chilling room (ORDEM < 7, or a point the view does not know).
QStringList anomalyTest(bool bandB, bool conforme)
{
    // conforme selects NOT EXISTS and otherwise EXISTS, so within the same room, line and date
    // each half-carcass falls into exactly one of a conforming/non-conforming branch pair. A
    // control point missing from the view gets ORDEM 0 through COALESCE and so counts as before
    // the room.
    return {
        QStringLiteral("   AND %1 EXISTS (SELECT 1").arg(conforme ? QStringLiteral("NOT") : QString()),
        QStringLiteral("                FROM ZOVEK_PEC.HISTORICO_ANOMALIA HH"),
        QStringLiteral(
            "                LEFT JOIN ZOVEK_PEC.V_DESCRICAO_PONTO_CONTROLE VP ON HH.PONTO_CONTROLE = VP.PONTO_CONTROLE"),
        QStringLiteral("               WHERE COALESCE(VP.ORDEM, 0) < 7"),
        QStringLiteral("                 AND HH.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE"),
        QStringLiteral("                 AND HH.RESULTADO_CLASSIFICACAO IN ('NR', 'NE')"),
        QStringLiteral("                 AND HH.BANDA = %1)").arg(bandValue(bandB)),
    };
}

QStringList whereLines(Kind kind, bool bandB, bool conforme)
{
    QStringList l;
    // Resumo covers every active room of type 'C' reached through C. The marker stays a comment
    // line, so the text runs unchanged when nothing replaces it.
    if (kind == Kind::Resumo) {
        l << QStringLiteral(" WHERE C.id_camara                = E.Id_Camara")
          << QStringLiteral("/*FILTRO_ID_CAMARAS*/") << QStringLiteral("   AND C.ATIVO = 1")
          << QStringLiteral("   AND C.TIPO_CAMARA = 'C'");
    } else {
        // One room per execution; withRoomList can widen this condition into an IN list.
        l << QStringLiteral(" WHERE E.ID_CAMARA                = :ID_CAMARA");
    }
    l << QStringLiteral("   AND LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO")
      << QStringLiteral("   AND R.DATA_ABATE = :DATA_ABATE");
    // Keeps band-B rows to companies that classify by band, matching the 'A' label of their band-A
    // rows.
    if (bandB)
        l << QStringLiteral("   AND COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1");
    l << switchLines();
    // Lotes splits on resultado_classificacao 'EX' instead of the anomaly history.
    if (kind == Kind::Lotes)
        l << (conforme ? QStringLiteral("   AND r.resultado_classificacao  = 'EX'")
                       : QStringLiteral("   AND r.resultado_classificacao  <> 'EX'"));
    else
        l << anomalyTest(bandB, conforme);
    return l;
}

QStringList selectLines(Kind kind, bool bandB, bool conforme)
{
    const QString band = bandValue(bandB);
    QStringList l;
    switch (kind) {
    case Kind::Classificado:
        // NUMERO_DIA falls back to the ear-tag number. Both sides are cast to text so that
        // COALESCE, and the UNION of the four branches, see one type.
        l << QStringLiteral("SELECT %1 BANDA,").arg(band)
          << QStringLiteral("       '%1' TIPO,")
                 .arg(conforme ? QStringLiteral("Carcaças Conforme") : QStringLiteral("Carcaças não Conforme"))
          << QStringLiteral("       R.SEQUENCIA_ABATE,") << QStringLiteral("       L.SEQUENCIA SEQ_LOTE,")
          << QStringLiteral("       COALESCE(D.NUMERO_DIA::text, R.NUMERO_BRINCO::text) NUMERO_DIA,")
          << QStringLiteral("       D.DESCLASSIFICADO,") << QStringLiteral("       DA.SIGLA CLASSIFICACAO,")
          << QStringLiteral("       %1 STATUS,").arg(statusExpr(bandB))
          << QStringLiteral("       %1 ANOMALIAS,").arg(anomaliasExpr(bandB))
          << QStringLiteral("       CASE WHEN R.RESULTADO_CLASSIFICACAO = 'NR' THEN 'NR' ELSE M.DESCRICAO END MOTIVO,")
          << QStringLiteral("       TRIM(session_user) USUARIO,") << QStringLiteral("       DA.ID_DESTINO_ABATE,")
          << QStringLiteral("       T.GRAXARIA,") << QStringLiteral("       E.ID_CAMARA");
        break;
    case Kind::Resumo:
        l << QStringLiteral("SELECT %1 banda,").arg(band)
          << QStringLiteral("       concat(C.NUMERO_CAMARA, ' - ', C.descricao) camara,")
          << QStringLiteral("       DA.SIGLA classificacao_rastreabilidade,");
        if (conforme && !bandB)
            l << QStringLiteral(
                "       CASE COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) WHEN 1 THEN 1 ELSE 1 END classificados,");
        else
            l << QStringLiteral("       %1 classificados,").arg(conforme ? 1 : 0);
        // Each branch row puts 1 into exactly one of classificados and desclassificados. resumo
        // sums them per group, so a group of three conforming rows gives 3, 0 and total_camara 3.
        l << QStringLiteral("       %1 desclassificados,").arg(conforme ? 0 : 1)
          << QStringLiteral("       %1 STATUS,").arg(statusExpr(bandB))
          << QStringLiteral("       %1 ANOMALIAS").arg(anomaliasExpr(bandB));
        break;
    case Kind::Lotes:
        // Only the room and the lot take part in the result.
        l << QStringLiteral("SELECT E.ID_CAMARA, L.SEQUENCIA SEQ_LOTE");
        break;
    }
    return l;
}

QStringList branch(Kind kind, bool bandB, bool conforme)
{
    QStringList l;
    // The marker precedes the SELECT of the conforming Classificado branches only, so those two
    // branches can be found in the text.
    if (kind == Kind::Classificado && conforme)
        l << (bandB ? QStringLiteral("/*RASTREADOS BANDA B*/") : QStringLiteral("/*RASTREADOS BANDA A*/"));
    l << selectLines(kind, bandB, conforme) << fromLines(kind, bandB) << whereLines(kind, bandB, conforme);
    return l;
}

// Fixed order: A conforming, A non-conforming, B conforming, B non-conforming. UNION ALL keeps
// every row, so counts over the result count half-carcasses.
QStringList fourBranches(Kind kind)
{
    QStringList l;
    l << branch(kind, false, true) << QStringLiteral(" UNION ALL") << branch(kind, false, false)
      << QStringLiteral(" UNION ALL") << branch(kind, true, true) << QStringLiteral(" UNION ALL")
      << branch(kind, true, false);
    return l;
}

// Q_Relatorio's inner branch: one row per half-carcass (band A address, or
// band B's own address falling back to band A's).
QStringList relatorioBranch(bool bandB)
{
    const QString b = sfx(bandB);
    QStringList l;
    // SIF text: the line's own SIF and place when both are non-empty. Otherwise the company's SIF
    // with the line's place, or the company's city-UF when the line has no place.
    l << QStringLiteral("SELECT concat('Serviço de Inspeção Federal - ',")
      << QStringLiteral(
             "              CASE WHEN NULLIF(LP.SIF::text, '') IS NOT NULL AND NULLIF(LP.LOCAL_PRODUCAO, '') IS NOT NULL")
      << QStringLiteral("                   THEN concat(LP.SIF, ' - ', LP.LOCAL_PRODUCAO)")
      << QStringLiteral(
             "                   ELSE concat(EMP.SIF, ' - ', COALESCE(NULLIF(LP.LOCAL_PRODUCAO, ''), concat(EMP.CIDADE, '-', EMP.UF)))")
      << QStringLiteral("              END) SIF,")
      << QStringLiteral("       concat(LP.ID_LINHA_PRODUCAO, ' - ', LP.DESCRICAO) DESCRICAO_LINHA,")
      << QStringLiteral("       L.DATA DATA_ABATE,") << QStringLiteral("       LP.ID_LINHA_PRODUCAO,")
      << QStringLiteral("       H.DATA_FECHAMENTO_CAMARA,")
      << QStringLiteral("       COALESCE(H.DATA_FECHAMENTO_CAMARA, LOCALTIMESTAMP(0)) DATA,")
      << QStringLiteral("       C.ID_CAMARA,") << QStringLiteral("       C.NUMERO_CAMARA,")
      << QStringLiteral("       concat(C.NUMERO_CAMARA, ' - ', C.DESCRICAO) CAMARA,")
      << QStringLiteral("       CASE WHEN H.MATURACAO = 1 THEN 'MATURAÇÃO' ELSE 'SEM MATURAÇÃO' END DESC_MATURACAO")
      << QStringLiteral("  FROM ZOVEK_PEC.REGISTRO_ABATE R")
      << QStringLiteral("  JOIN ZOVEK_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE")
      << QStringLiteral("  JOIN ZOVEK_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO")
      << QStringLiteral("  JOIN ZOVEK_PCP.LINHA_PRODUCAO LP ON OC.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO"
                        " AND OC.CODIGO_EMPRESA = LP.CODIGO_EMPRESA")
      << QStringLiteral("  JOIN ZOVEK_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA")
      << QStringLiteral("  JOIN ZOVEK_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE ="
                        " COALESCE(R.PROCEDENCIA_CAMARA%1, R.PROCEDENCIA_CLASSFINAL%1, L.ID_DESTINO_ABATE)")
             .arg(b);
    if (bandB)
        l << QStringLiteral(
            "  JOIN ZOVEK_MAT.ENDERECO_ALMOXARIFADO E ON COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B,  R.ID_ENDERECO_ALMOXARIFADO)  = E.ID_ENDERECO_ALMOXARIFADO");
    else
        l << QStringLiteral(
            "  JOIN ZOVEK_MAT.ENDERECO_ALMOXARIFADO E ON R.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO");
    // The LEFT JOIN keeps rooms with no opening record for the day: their closing date is null and
    // DATA falls back to the current time. The room filter takes the codes of list 1, or every
    // room when list 1 is empty (the NOT EXISTS arm).
    l << QStringLiteral("  JOIN ZOVEK_MAT.CAMARA C ON E.ID_CAMARA = C.ID_CAMARA")
      << QStringLiteral(
             "  LEFT JOIN (SELECT HH.DATA_FECHAMENTO_CAMARA, HH.MATURACAO, HH.ID_HISTORICO_ABERTURA_CAMARA, HH.ID_CAMARA")
      << QStringLiteral("               FROM ZOVEK_PEC.HISTORICO_ABERTURA_CAMARA HH")
      << QStringLiteral("              WHERE HH.DATA_ABATE = :DATA_ABATE) H")
      << QStringLiteral("         ON C.ID_CAMARA                = H.ID_CAMARA") << QStringLiteral(" WHERE C.ATIVO = 1")
      << QStringLiteral("   AND C.TIPO_CAMARA = 'C'")
      << QStringLiteral("   AND C.CODIGO_CAMARA IN (SELECT NUMERO FROM ZOVEK.CLAUSULA_IN C WHERE C.CHAVE = 1")
      << QStringLiteral("                           UNION ALL")
      << QStringLiteral("                           SELECT C2.CODIGO_CAMARA FROM ZOVEK_MAT.CAMARA C2"
                        " WHERE NOT EXISTS(SELECT 1 FROM ZOVEK.CLAUSULA_IN C WHERE C.CHAVE = 1))")
      << QStringLiteral("   AND LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO")
      << QStringLiteral("   AND R.DATA_ABATE = :DATA_ABATE") << switchLines();
    return l;
}

// Gives fixed texts one list entry per source line, the same shape as the assembled texts, so
// line-wise edits work on both.
QStringList splitLines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

} // namespace

// Active lines of process type 'M' that the company permission allows. The current company's lines
// sort first (campo_ordem 1), then the others, each set by description.
QStringList linhaProducao()
{
    return splitLines("select /*PRG#8425*/ l.id_linha_producao, l.codigo_empresa, l.descricao,\n"
                      "       case when l.codigo_empresa = pkg_zovek.get_empresa() then 1 else 2 end campo_ordem\n"
                      "  from zovek_pcp.linha_producao l\n"
                      "  join zovek_fis.empresa e on e.codigo_empresa = l.codigo_empresa\n"
                      " where l.Ativa=1\n"
                      "   and l.tipo_processo = 'M'\n"
                      "   and zovek.permissao_empresa( e.codigo_empresa) = 1\n"
                      " order by campo_ordem, descricao");
}

// One row per room and closing date. TOTAL_CAMARA counts half-carcasses of both band branches, so
// a carcass whose two bands hang in the room counts 2. DESCRICAOFILTROCAMARA joins list 1 in
// numeric order: {3.00, 1} gives "1,3" after trim_scale. It is cut at 160 characters and becomes
// '<Todas>' when the list is empty, because string_agg then yields null.
QStringList relatorio()
{
    QStringList l;
    l << QStringLiteral("SELECT /*PRG# 8425*/ T.SIF, T.DESCRICAO_LINHA,")
      << QStringLiteral(
             "       pkg_ordem_compra_gado.total_abatido_rastreado(:ID_LINHA_PRODUCAO, :DATA_ABATE) TOTAL_ABATIDO,")
      << QStringLiteral("       T.DATA_ABATE, T.ID_LINHA_PRODUCAO, T.DATA_FECHAMENTO_CAMARA, T.DATA,")
      << QStringLiteral("       T.ID_CAMARA, T.NUMERO_CAMARA, T.CAMARA, T.DESC_MATURACAO,")
      << QStringLiteral("       TRIM(session_user) USUARIO,")
      << QStringLiteral(
             "       COALESCE((SELECT substr(string_agg(trim_scale(CI.NUMERO)::text, ',' ORDER BY CI.NUMERO), 1, 160)")
      << QStringLiteral(
             "                   FROM ZOVEK.CLAUSULA_IN CI WHERE CI.CHAVE = 1), '<Todas>') DESCRICAOFILTROCAMARA,")
      << QStringLiteral("       COUNT(*) TOTAL_CAMARA") << QStringLiteral("  FROM (") << relatorioBranch(false)
      << QStringLiteral(" UNION ALL") << relatorioBranch(true) << QStringLiteral("       ) T")
      << QStringLiteral(
             " GROUP BY T.SIF, T.DESCRICAO_LINHA, T.DATA_ABATE, T.ID_LINHA_PRODUCAO, T.DATA_FECHAMENTO_CAMARA,")
      << QStringLiteral("          T.DATA, T.ID_CAMARA, T.NUMERO_CAMARA, T.CAMARA, T.DESC_MATURACAO")
      << QStringLiteral(" ORDER BY NUMERO_CAMARA,DATA");
    return l;
}

// The window count gives every row its room's total across all four branches without collapsing
// rows. The sort puts a lot's half-carcasses together by slaughter sequence, with 'A'/'AB' before
// 'B' for the same sequence.
QStringList classificado()
{
    QStringList l;
    l << QStringLiteral("SELECT /*PRG# 8425*/ T.*, COUNT(*) OVER (PARTITION BY T.ID_CAMARA) TOTAL_CAMARA")
      << QStringLiteral("  FROM (") << fourBranches(Kind::Classificado) << QStringLiteral("       ) T")
      << QStringLiteral(" ORDER BY T.SEQ_LOTE, T.SEQUENCIA_ABATE, T.BANDA");
    return l;
}

// Grouping by status and anomalies as well as room and destination gives a room one summary row
// per distinct pair of those texts.
QStringList resumo()
{
    QStringList l;
    l << QStringLiteral("SELECT /*PRG# 8425*/ camara, classificacao_rastreabilidade, status, anomalias,")
      << QStringLiteral("       sum(classificados) classificados,")
      << QStringLiteral("       sum(desclassificados) desclassificados,")
      << QStringLiteral("       sum(classificados) + sum(desclassificados) total_camara") << QStringLiteral("  FROM (")
      << fourBranches(Kind::Resumo) << QStringLiteral("       ) T")
      << QStringLiteral(" GROUP BY camara,classificacao_rastreabilidade, status, anomalias")
      << QStringLiteral(" ORDER BY camara,classificacao_rastreabilidade");
    return l;
}

// Only room and lot are selected, so DISTINCT leaves one row per lot of each room whatever its
// rows' band or conformity.
QStringList lotes()
{
    QStringList l;
    l << QStringLiteral("SELECT /*PRG# 8425*/ distinct T.id_camara, T.seq_lote lote") << QStringLiteral("  FROM (")
      << fourBranches(Kind::Lotes) << QStringLiteral("       ) T")
      << QStringLiteral(" ORDER BY T.ID_CAMARA, T.SEQ_LOTE");
    return l;
}

// Grouping by the first four columns with MIN(PRIORIDADE) merges destinations that share code,
// description and pH limit. The merged row sorts by its best priority.
QStringList legenda()
{
    // DISTINCT over the rows; the destinations' priority gives the order.
    return splitLines("SELECT /*PRG# 8425*/ TMP.CLASSIFICACAO_RASTREABILIDADE, TMP.DESCRICAO, TMP.PH, TMP.LIMITE_PH\n"
                      "  FROM (SELECT A.SIGLA CLASSIFICACAO_RASTREABILIDADE,\n"
                      "               concat(A.SIGLA, ' - ', A.DESCRICAO) DESCRICAO,\n"
                      "               concat('<= ', trim_scale(A.LIMITE_PH)) PH,\n"
                      "               A.LIMITE_PH,\n"
                      "               MIN(A.PRIORIDADE) PRIORIDADE\n"
                      "          FROM ZOVEK_PEC.DESTINO_ABATE A\n"
                      "         WHERE A.SIGLA IN (SELECT CARACTER FROM ZOVEK.CLAUSULA_IN WHERE  CHAVE = 5)\n"
                      "           AND A.TIPO_DESTINO = 'P'\n"
                      "         GROUP BY 1, 2, 3, 4) TMP\n"
                      " ORDER BY TMP.PRIORIDADE, TMP.CLASSIFICACAO_RASTREABILIDADE");
}

QStringList legendaAnomalias()
{
    return splitLines("SELECT /*PRG# 8425*/ M.CODIGO, concat(M.CODIGO, ' - ', M.DESCRICAO) DESCRICAO\n"
                      "  FROM ZOVEK_PEC.MOTIVO_DESCLASSIFICACAO M\n"
                      " WHERE M.CODIGO IN (SELECT NUMERO FROM ZOVEK.CLAUSULA_IN WHERE CHAVE = 6)\n"
                      " ORDER BY M.CODIGO");
}

// The GRAX row comes last (ORDEM 1) and exists only when list 7 holds 'GRAX'. Its SELECT has no
// FROM, which PostgreSQL accepts.
QStringList conformePara()
{
    return splitLines(
        "SELECT /*PRG# 8425*/ TMP.CLASSIFICACAO_RASTREABILIDADE, TMP.DESCRICAO\n"
        "  FROM (SELECT DISTINCT A.SIGLA CLASSIFICACAO_RASTREABILIDADE,\n"
        "               concat(A.SIGLA, ' - ', A.DESCRICAO) DESCRICAO, 0 ORDEM\n"
        "          FROM ZOVEK_PEC.DESTINO_ABATE A\n"
        "         WHERE A.SIGLA IN (SELECT CARACTER FROM ZOVEK.CLAUSULA_IN WHERE  CHAVE = 7)\n"
        "        UNION ALL\n"
        "        SELECT 'GRAX' CLASSIFICACAO_RASTREABILIDADE, 'GRAX' || ' - ' || 'GRAXARIA' DESCRICAO, 1 ORDEM\n"
        "         WHERE EXISTS (SELECT 1 FROM ZOVEK.CLAUSULA_IN WHERE CHAVE = 7 AND CARACTER = 'GRAX')) TMP\n"
        " ORDER BY TMP.ORDEM, TMP.CLASSIFICACAO_RASTREABILIDADE");
}

// The room condition " = :ID_CAMARA" (any letter case) turned into the IN-list
// of the given rooms. The identifiers come from the database, never from the
// operator.
QStringList withRoomList(QStringList lines, const QStringList &ids)
{
    // Compiled once and case-insensitive, so ":id_camara" also matches. The spaces must match
    // exactly: every " = :ID_CAMARA" on a line is replaced, and lines without it pass through
    // unchanged.
    static const QRegularExpression roomCondition(QStringLiteral(" = :ID_CAMARA"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // Example: ids {"4", "7"} turns "E.ID_CAMARA = :ID_CAMARA" into "E.ID_CAMARA IN (4,7)". The
    // ids are joined as given, unquoted.
    const QString inList = QStringLiteral(" IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    // lines is a by-value copy, so the caller's text keeps its parameter.
    for (QString &line : lines)
        line.replace(roomCondition, inList);
    return lines;
}

} // namespace r08sql
