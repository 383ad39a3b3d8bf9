#!/usr/bin/env bash
# Runs a test program against a demo day in a cluster of its own, started in
# DIR (the program finds it through R08_TEST_DB_DIR and R08_TEST_CONNECTION)
# and stopped at the end.
#   own_day_cluster.sh SOURCE_DIR DAY DIR PROGRAM [ARGS...]
set -euo pipefail
SRC=$1 DAY=$2 DIR=$3
shift 3
trap '"$SRC/scripts/demo-db" "$DIR" stop >/dev/null 2>&1 || true' EXIT
"$SRC/scripts/demo-db" "$DIR" "$DAY" >/dev/null
export R08_TEST_DB_DIR=$DIR R08_TEST_CONNECTION=$DIR/connection.txt
"$@"
