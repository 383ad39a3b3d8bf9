#!/usr/bin/env bash
# scripts/demo-db end to end in a cluster of its own: creation, reuse (same
# password, same data for the same seed), another seed, login user, stop, and
# the refusals (unknown size, with the sizes in the usage; socket path too long).
set -euo pipefail
SRC=$1
DIR=$2
DEMO="$SRC/scripts/demo-db"
fail() { echo "FAIL: $*" >&2; exit 1; }
trap '"$DEMO" "$DIR" stop >/dev/null 2>&1 || true' EXIT

rm -rf "$DIR"
out=$("$DEMO" "$DIR" small) || fail "first start"
grep -q "connection text: $DIR/connection.txt" <<<"$out" || fail "path not printed: $out"
grep -q "psql -h $DIR -U postgres r08" <<<"$out" || fail "superuser hint not printed"
[ "$(stat -c %a "$DIR/connection.txt")" = 600 ] || fail "connection.txt is not 0600"
[ "$(stat -c %U "$DIR/connection.txt")" = "$(id -un)" ] || fail "connection.txt not owned by the caller"
grep -qx "SERVER NAME=host=$DIR port=5432 dbname=r08" "$DIR/connection.txt" || fail "SERVER NAME line"
grep -qx "USER NAME=r08_app" "$DIR/connection.txt" || fail "USER NAME line"
grep -qx "DEFAULT COMPANY=1" "$DIR/connection.txt" || fail "DEFAULT COMPANY line"
pw1=$(sed -n 's/^PASSWORD=//p' "$DIR/connection.txt")
[ ${#pw1} -ge 16 ] || fail "password too short"

digest() {
  psql -X -qtA -h "$DIR" -U postgres r08 -c "
    SELECT md5(string_agg(x, '|' ORDER BY x)) FROM (
      SELECT r::text x FROM zovek_pec.registro_abate r UNION ALL
      SELECT p::text FROM zovek_pec.pecuarista p UNION ALL
      SELECT h::text FROM zovek_pec.historico_anomalia h UNION ALL
      SELECT d::text FROM zovek_pec.registro_abate_destino d UNION ALL
      SELECT l::text FROM zovek_pec.lote_abate l) t"
}
d1=$(digest)

out=$("$DEMO" "$DIR" small) || fail "second start"
grep -q "reusing the cluster" <<<"$out" || fail "the running cluster was not reused"
pw2=$(sed -n 's/^PASSWORD=//p' "$DIR/connection.txt")
[ "$pw1" = "$pw2" ] || fail "password changed on reuse"
[ "$(digest)" = "$d1" ] || fail "same seed gave different data"

# login user: password accepted, nothing readable before SET ROLE
PGPASSWORD=$pw1 psql -X -qtA -h "$DIR" -U r08_app r08 -c "SELECT count(*) FROM zovek_fis.empresa" 2>/dev/null \
  && fail "login user reads before SET ROLE"
n=$(PGPASSWORD=$pw1 psql -X -qtA -h "$DIR" -U r08_app r08 -c "SET ROLE zovek_user" \
      -c "SELECT count(*) FROM zovek_fis.empresa") || fail "login user cannot log in"
[ "$n" = 3 ] || fail "login user reads $n companies after SET ROLE"
PGPASSWORD=wrong-password psql -X -qtA -h "$DIR" -U r08_app r08 -c "SELECT 1" >/dev/null 2>&1 \
  && fail "a wrong password was accepted"

gen() { psql -X -qtA -h "$DIR" -U postgres r08 -c "SELECT r08_demo.gera_dia('small', $1, 'r08_app')" >/dev/null; }
gen 7 || fail "generator with another seed"
[ "$(digest)" != "$d1" ] || fail "another seed gave the same data"
n=$(psql -X -qtA -h "$DIR" -U postgres r08 -c \
  "SELECT count(*) FROM zovek_pec.registro_abate WHERE codigo_empresa = 1 AND data_abate = DATE '2026-11-10'")
[ "$n" = 30 ] || fail "small day of another seed has $n carcasses"
gen 8425 || fail "generator with the first seed"
[ "$(digest)" = "$d1" ] || fail "regenerating the first seed gave different data"

out=$("$DEMO" "$DIR" huge 2>&1) && fail "unknown size accepted"
grep -q "DIR \[small|typical|large|xlarge\]" <<<"$out" || fail "usage does not list the sizes: $out"
long="$DIR/$(printf 'x%.0s' $(seq 1 100))"
out=$("$DEMO" "$long" small 2>&1) && fail "over-long socket path accepted"
grep -q "too long" <<<"$out" || fail "no clear message for the long path: $out"

# check: the path rules alone, before anything is built or created.
longer="$DIR/$(printf 'y%.0s' $(seq 1 100))"
"$DEMO" "$longer" check 2>/dev/null && fail "check passed an over-long socket path"
[ ! -e "$longer" ] || fail "check created the folder"
"$DEMO" "$DIR/with blank" check 2>/dev/null && fail "check passed a path with a blank"
"$DEMO" "$DIR" check || fail "check refused a good path"

# R08_DEMO_DATE moves the day and every date around it; a bad one is refused
# and the loaded day stays.
R08_DEMO_DATE=2027-02-28 R08_DEMO_SEED=8425 "$DEMO" "$DIR" small >/dev/null || fail "load on another date"
days=$(psql -X -qtA -h "$DIR" -U postgres r08 -c \
  "SELECT string_agg(data_abate || ':' || n, ' ' ORDER BY data_abate) FROM
     (SELECT data_abate, count(*) n FROM zovek_pec.registro_abate WHERE codigo_empresa = 1 GROUP BY 1) t")
[ "$days" = "2027-02-27:4 2027-02-28:30" ] || fail "moved day holds $days"
n=$(psql -X -qtA -h "$DIR" -U postgres r08 -c \
  "SELECT count(*) FROM zovek_pec.historico_abertura_camara WHERE data_abertura < DATE '2027-01-01'")
[ "$n" = 0 ] || fail "$n opening records kept the old date"
out=$(R08_DEMO_DATE=2027-02-30 "$DEMO" "$DIR" small 2>&1) && fail "impossible date accepted"
grep -q "R08_DEMO_DATE" <<<"$out" || fail "no clear message for a bad date: $out"
[ -z "$(psql -X -qtA -h "$DIR" -U postgres postgres -c "SELECT datname FROM pg_database WHERE datname = 'r08_loading'")" ] \
  || fail "a loading copy was left behind"

"$DEMO" "$DIR" stop | grep -q stopped || fail "stop"
"$DEMO" "$DIR" stop | grep -q "no cluster running" || fail "second stop"
echo "demo-db script test passed"
