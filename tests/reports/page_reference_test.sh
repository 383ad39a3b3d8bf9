#!/usr/bin/env bash
# The page texts of the small, typical and large demo days against the
# references in reference/ (see page_digest.cpp). The small day comes from the
# shared test cluster; typical and large are loaded, one after the other,
# into a cluster of this test's own.
#   page_reference_test.sh SOURCE_DIR DIGEST SMALL_CONNECTION OWN_CLUSTER_DIR
set -euo pipefail
SRC=$1 DIGEST=$2 SMALL=$3 OWN=$4
REF=$SRC/tests/reports/reference
trap '"$SRC/scripts/demo-db" "$OWN" stop >/dev/null 2>&1 || true' EXIT

check() {
  if "$DIGEST" "$2" --check "$REF/$1.txt"; then
    echo "$1: page texts match the reference"
  else
    echo "$1: page texts differ from the reference" >&2
    exit 1
  fi
  # No page of the room lists without a half-carcass, no legend moved on
  # although it fitted where the one before it ended; every page of a room's
  # list names the room, no lot cut leaves a row alone.
  local stats
  stats=$("$DIGEST" "$2" --stats)
  echo "$stats" | head -6
  if ! grep -qx 'pages with headings and no rows 0' <<<"$stats" \
     || ! grep -q 'of which moved though they fit 0$' <<<"$stats"; then
    echo "$1: wasted pages (above)" >&2
    exit 1
  fi
  if ! grep -qx 'list pages without their room header 0' <<<"$stats" \
     || ! grep -qx 'lots cut leaving a row alone 0' <<<"$stats"; then
    grep -E '^(room header missing|lot cut leaving)' <<<"$stats" >&2
    echo "$1: pages a reader cannot follow (above)" >&2
    exit 1
  fi
}

check small "$SMALL"
for day in typical large; do
  "$SRC/scripts/demo-db" "$OWN" "$day" >/dev/null
  check "$day" "$OWN/connection.txt"
done
