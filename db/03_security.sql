-- Rights. Everything the report reads is granted to the role zovek_user only.
-- Login users are NOINHERIT members of it: they read nothing until they run
-- SET ROLE zovek_user. Roles are cluster-wide, so they are created only once.

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zovek_user') THEN
    CREATE ROLE zovek_user NOLOGIN;
  END IF;
END;
$$;

-- New functions are executable by PUBLIC by default; take that back so that
-- only the role runs them.
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA zovek, zovek_pec, zovek_pcp, zovek_mat, zovek_fis,
  pkg_zovek, pkg_ordem_compra_gado, pkg_destino_abate, pkg_historico_anomalia, pkg_lote_abate
  FROM PUBLIC;
REVOKE ALL ON SCHEMA public FROM PUBLIC;

GRANT USAGE ON SCHEMA zovek, zovek_pec, zovek_pcp, zovek_mat, zovek_fis,
  pkg_zovek, pkg_ordem_compra_gado, pkg_destino_abate, pkg_historico_anomalia, pkg_lote_abate
  TO zovek_user;
GRANT SELECT ON ALL TABLES IN SCHEMA zovek, zovek_pec, zovek_pcp, zovek_mat, zovek_fis
  TO zovek_user;
GRANT INSERT, DELETE ON zovek.clausula_in TO zovek_user;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA zovek, pkg_zovek, pkg_ordem_compra_gado,
  pkg_destino_abate, pkg_historico_anomalia, pkg_lote_abate
  TO zovek_user;
