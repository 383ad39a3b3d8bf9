#!/usr/bin/env bash
# "cmake --install" into a temporary DESTDIR, then the installed programs run
# from there with nothing of the build tree on their library path:
#   - exactly the expected files are installed;
#   - no installed binary refers to the build tree (RPATH, ldd);
#   - the installed r08 writes the report against the test cluster;
#   - the installed r08-host, given no --library, loads the installed plug-in
#     (read from the process's own memory map) and shows the report form.
#
#   install_test.sh BUILD_DIR PREFIX LIBDIR EXPECTED_LIST CONNECTION_FILE VERSION WORK_DIR
# (LIBDIR relative to PREFIX; EXPECTED_LIST holds paths relative to PREFIX)
set -euo pipefail
[ $# -eq 7 ] || { echo "usage: $0 BUILD_DIR PREFIX LIBDIR EXPECTED_LIST CONNECTION_FILE VERSION WORK_DIR" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
PREFIX=$2
LIBDIR=$3
EXPECTED=$4
CONNECTION=$5
VERSION=$6
WORK=$7
fail() { echo "install_test: $*" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
DEST=$WORK/dest
host_pid=
cleanup() { [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true; }
trap cleanup EXIT

DESTDIR=$DEST "${CMAKE:-cmake}" --install "$BUILD" >"$WORK/install.log" || { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
ROOT=$DEST$PREFIX

# Exactly the expected files, all under the prefix.
diff -u <(sed "s|^|.$PREFIX/|" "$EXPECTED" | sort) <(cd "$DEST" && find . ! -type d | sort) \
  || fail "installed files differ from $EXPECTED (- expected, + installed)"

unset LD_LIBRARY_PATH
PLUGIN=$ROOT/$LIBDIR/libr08.so
for f in "$ROOT/bin/r08" "$ROOT/bin/r08-host" "$PLUGIN"; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD"; then
    fail "$f keeps the build tree in its RPATH"
  fi
  if ldd "$f" | grep -qF "$BUILD"; then
    fail "$f resolves a library from the build tree: $(ldd "$f" | grep -F "$BUILD")"
  fi
done

# r08 --version and a report written by the installed command.
version=$("$ROOT/bin/r08" --version)
[ "$version" = "r08 $VERSION" ] || fail "r08 --version printed '$version', expected 'r08 $VERSION'"
pdf=$WORK/installed.pdf
QT_QPA_PLATFORM=offscreen "$ROOT/bin/r08" report --connection "$CONNECTION" --line 1 --date 10/11/2026 --pdf "$pdf" \
  >"$WORK/r08.out" 2>"$WORK/r08.err" || { cat "$WORK/r08.err" >&2; fail "installed r08 report failed"; }
pdftotext "$pdf" "$WORK/installed.txt" || fail "the installed r08 wrote no readable PDF"
grep -q "Mapeamento de Câmaras de Resfriamento" "$WORK/installed.txt" || fail "the installed r08 wrote no report"

# The installed host opens the report form from the installed plug-in. The
# form stays open (it waits for the operator), so the test waits until the
# plug-in has saved its picture, reads which libr08.so the process mapped,
# and then ends the host.
shots=$WORK/shots
mkdir -p "$shots"
QT_QPA_PLATFORM=offscreen R08_SCREENSHOT_DIR=$shots "$ROOT/bin/r08-host" --connection "$CONNECTION" \
  >"$WORK/host.out" 2>"$WORK/host.err" &
host_pid=$!
form_shown() { [ -n "$(find "$shots" -name 'F_RMapeamentoCamaraResfriamentoV6*.png' -print -quit)" ]; }
for _ in $(seq 1 600); do
  form_shown && break
  kill -0 "$host_pid" 2>/dev/null || { cat "$WORK/host.err" >&2; fail "the installed r08-host ended before showing the form"; }
  sleep 0.1
done
form_shown || fail "the installed r08-host showed no report form within a minute ($(ls "$shots"))"
mapped=$(grep -o '/[^ ]*libr08\.so$' "/proc/$host_pid/maps" | sort -u)
installed=$(readlink -f "$PLUGIN")
[ "$mapped" = "$installed" ] || fail "r08-host mapped '$mapped', expected the installed '$installed'"
kill "$host_pid"
wait "$host_pid" 2>/dev/null || true
host_pid=
echo "install_test: installed files, r08 report and r08-host with the installed plug-in: ok"
