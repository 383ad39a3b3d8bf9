-- Routines of the host database. An Oracle package routine PKG_X.F lives here
-- as function f in a schema named after the package (pkg_x.f).

CREATE SCHEMA pkg_zovek;
CREATE SCHEMA pkg_ordem_compra_gado;
CREATE SCHEMA pkg_destino_abate;
CREATE SCHEMA pkg_historico_anomalia;
CREATE SCHEMA pkg_lote_abate;

-- Arguments are numeric (Oracle NUMBER) so that untyped parameters resolve;
-- they are cast to the columns' integer types before comparing, which keeps
-- the lookups on the indexes (the report calls some routines once per row).

-- ---------------------------------------------------------------- session company
-- pkg_zovek.set_empresa(codigo): makes the company the session's current one.
-- Kept in the session setting zovek.empresa (not transactional once committed).
-- A null code clears it.
CREATE FUNCTION pkg_zovek.set_empresa(p_codigo_empresa numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT set_config('zovek.empresa', coalesce(p_codigo_empresa::text, ''), false);
  SELECT NULL::void;
$$;

-- pkg_zovek.get_empresa(): the code last set by set_empresa in this session, or null.
CREATE FUNCTION pkg_zovek.get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT nullif(current_setting('zovek.empresa', true), '')::numeric;
$$;

-- zovek.permissao_empresa(codigo): 1 when the connected database user (the
-- login user, whatever role it has set) may work with the company, else 0.
CREATE FUNCTION zovek.permissao_empresa(p_codigo_empresa numeric) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1
                             FROM zovek.usuario_empresa u
                            WHERE u.usuario = session_user
                              AND p_codigo_empresa = trunc(p_codigo_empresa)
                              AND u.codigo_empresa = p_codigo_empresa::integer)
              THEN 1 ELSE 0 END;
$$;

-- ---------------------------------------------------------------- scratch table
-- Key of the current database session: backend pid and backend start time in
-- microseconds. Unique over the life of the cluster and not forgeable by a
-- session setting. Runs with the owner's rights because a role set with
-- SET ROLE may not read its own session's start time.
CREATE FUNCTION zovek.chave_sessao() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.pid::text || ':' || (extract(epoch FROM a.backend_start) * 1000000)::bigint::text
    FROM pg_stat_get_activity(pg_backend_pid()) a;
$$;

ALTER TABLE zovek.clausula_in ALTER COLUMN sessao SET DEFAULT zovek.chave_sessao();
CREATE INDEX clausula_in_sessao_chave ON zovek.clausula_in (sessao, chave);
ALTER TABLE zovek.clausula_in ENABLE ROW LEVEL SECURITY;
-- The key is computed once per statement (sub-select), not once per row.
CREATE POLICY clausula_in_da_sessao ON zovek.clausula_in
  USING (sessao = (SELECT zovek.chave_sessao()))
  WITH CHECK (sessao = (SELECT zovek.chave_sessao()));

-- Removes scratch rows left by sessions that have ended.
CREATE FUNCTION zovek.limpa_clausula_in_encerradas() RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
  DELETE FROM zovek.clausula_in c
   WHERE c.sessao NOT IN (
         SELECT a.pid::text || ':' || (extract(epoch FROM a.backend_start) * 1000000)::bigint::text
           FROM pg_stat_get_activity(NULL) a
          WHERE a.backend_start IS NOT NULL);
  SELECT NULL::void;
$$;

-- zovek.set_nls_parameters(): session set-up run once after SET ROLE. Dates
-- typed as dd/mm/yyyy text then read as dates (DateStyle ISO, DMY); output
-- stays ISO. Also clears scratch rows of sessions that have ended.
CREATE FUNCTION zovek.set_nls_parameters() RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM set_config('DateStyle', 'ISO, DMY', false);
  PERFORM zovek.limpa_clausula_in_encerradas();
END;
$$;

-- ---------------------------------------------------------------- slaughter routines
-- pkg_ordem_compra_gado.total_abatido_rastreado(linha, data): traced head
-- slaughtered on the line and date: carcasses of the line's purchase orders
-- slaughtered that day that carry a SISBOV DIA that was not disqualified.
CREATE FUNCTION pkg_ordem_compra_gado.total_abatido_rastreado(p_id_linha_producao numeric,
                                                              p_data_abate date)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT count(*)::numeric
    FROM zovek_pec.registro_abate r
    JOIN zovek_pec.lote_abate l         ON l.id_lote_abate = r.id_lote_abate
    JOIN zovek_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN zovek_pec.dia d                ON d.id_dia = r.id_dia
   WHERE oc.id_linha_producao = p_id_linha_producao::integer
     AND r.data_abate = p_data_abate
     AND d.desclassificado = 0;
$$;

-- pkg_destino_abate.concatena_destino_camara(registro, banda): codes (SIGLA)
-- of the destinations the piece conforms to, by priority, joined by ','
-- without blanks; null when none. Band 'A' or 'B' takes that half's rows plus
-- rows of the whole carcass ('AB'); band 'AB' takes whole-carcass rows plus
-- the destinations both halves conform to.
CREATE FUNCTION pkg_destino_abate.concatena_destino_camara(p_id_registro_abate numeric,
                                                           p_banda text)
RETURNS text LANGUAGE sql STABLE AS $$
  SELECT string_agg(x.sigla, ',' ORDER BY x.prioridade, x.sigla)
    FROM (SELECT d.sigla, d.prioridade
            FROM zovek_pec.registro_abate_destino rd
            JOIN zovek_pec.destino_abate d ON d.id_destino_abate = rd.id_destino_abate
           WHERE rd.id_registro_abate = p_id_registro_abate::bigint
           GROUP BY d.sigla, d.prioridade
          HAVING bool_or(rd.banda = 'AB')
              OR (p_banda IN ('A', 'B') AND bool_or(rd.banda = p_banda))
              OR (p_banda = 'AB' AND bool_or(rd.banda = 'A') AND bool_or(rd.banda = 'B'))) x;
$$;

-- pkg_historico_anomalia.concatena_anomalias_ponto_ctrl(registro, ponto,
--   somente_nao_conformes, incluir_carcaca_inteira, banda):
-- distinct anomaly codes (MOTIVO_DESCLASSIFICACAO.CODIGO) recorded for the
-- carcass at the control point, ascending, joined by ',' without blanks; null
-- when none.
--   somente_nao_conformes = 1: only anomalies that disqualify ('NR', 'NE');
--                           0: every anomaly recorded.
--   incluir_carcaca_inteira = 1: an anomaly recorded for the whole carcass
--                           (band 'AB') also counts for band 'A' or 'B';
--                           0: the recorded band must equal the band asked.
CREATE FUNCTION pkg_historico_anomalia.concatena_anomalias_ponto_ctrl(
    p_id_registro_abate numeric, p_ponto_controle text,
    p_somente_nao_conformes numeric, p_incluir_carcaca_inteira numeric, p_banda text)
RETURNS text LANGUAGE sql STABLE AS $$
  SELECT string_agg(x.codigo::text, ',' ORDER BY x.codigo)
    FROM (SELECT DISTINCT h.codigo_anomalia AS codigo
            FROM zovek_pec.historico_anomalia h
           WHERE h.id_registro_abate = p_id_registro_abate::bigint
             AND h.ponto_controle = p_ponto_controle
             AND (h.banda = p_banda
                  OR (p_incluir_carcaca_inteira = 1 AND h.banda = 'AB'))
             AND (p_somente_nao_conformes = 0
                  OR h.resultado_classificacao IN ('NR', 'NE'))) x;
$$;

-- pkg_historico_anomalia.concat_anomalias_maior_q_ponto(registro, ponto,
--   somente_nao_conformes, incluir_carcaca_inteira, banda):
-- as concatena_anomalias_ponto_ctrl, over the control points that come after
-- the given one in the process (greater ORDEM in v_descricao_ponto_controle).
CREATE FUNCTION pkg_historico_anomalia.concat_anomalias_maior_q_ponto(
    p_id_registro_abate numeric, p_ponto_controle text,
    p_somente_nao_conformes numeric, p_incluir_carcaca_inteira numeric, p_banda text)
RETURNS text LANGUAGE sql STABLE AS $$
  SELECT string_agg(x.codigo::text, ',' ORDER BY x.codigo)
    FROM (SELECT DISTINCT h.codigo_anomalia AS codigo
            FROM zovek_pec.historico_anomalia h
            JOIN zovek_pec.v_descricao_ponto_controle vp ON vp.ponto_controle = h.ponto_controle
           WHERE h.id_registro_abate = p_id_registro_abate::bigint
             AND vp.ordem > (SELECT v.ordem FROM zovek_pec.v_descricao_ponto_controle v
                              WHERE v.ponto_controle = p_ponto_controle)
             AND (h.banda = p_banda
                  OR (p_incluir_carcaca_inteira = 1 AND h.banda = 'AB'))
             AND (p_somente_nao_conformes = 0
                  OR h.resultado_classificacao IN ('NR', 'NE'))) x;
$$;

-- pkg_lote_abate.nome_pecuarista_lote(lote): name of the cattle owner who sold the lot.
CREATE FUNCTION pkg_lote_abate.nome_pecuarista_lote(p_id_lote_abate numeric)
RETURNS text LANGUAGE sql STABLE AS $$
  SELECT p.nome
    FROM zovek_pec.lote_abate l
    JOIN zovek_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN zovek_pec.pecuarista p         ON p.id_pecuarista = oc.id_pecuarista
   WHERE l.id_lote_abate = p_id_lote_abate::integer;
$$;

-- pkg_lote_abate.propriedade_rural_lote(lote): name of the farm the lot came from.
CREATE FUNCTION pkg_lote_abate.propriedade_rural_lote(p_id_lote_abate numeric)
RETURNS text LANGUAGE sql STABLE AS $$
  SELECT pr.nome
    FROM zovek_pec.lote_abate l
    JOIN zovek_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN zovek_pec.propriedade_rural pr ON pr.id_propriedade_rural = oc.id_propriedade_rural
   WHERE l.id_lote_abate = p_id_lote_abate::integer;
$$;
