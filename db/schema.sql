-- The host database of the R08 report, for PostgreSQL 15. Load into an empty
-- database as a superuser:
--   psql -v ON_ERROR_STOP=1 -d r08 -f db/schema.sql
-- The demonstration-day generator is apart (it empties the data tables):
--   psql -v ON_ERROR_STOP=1 -d r08 -f db/04_demo_day.sql
--   psql -d r08 -c "SELECT r08_demo.gera_dia('small', 8425, 'r08_app')"
\set ON_ERROR_STOP 1
SET client_min_messages = warning;
BEGIN;
\ir 01_tables.sql
\ir 02_routines.sql
\ir 03_security.sql
COMMIT;
