#!/usr/bin/env bash
# A package build (BUILD_TESTING=OFF, R08_BUILD_BENCHMARKS=OFF, as the
# "package" preset and a Debian build configure it) builds the programs, the
# plug-in and nothing of the test suite or the benchmarks. Configures only:
# the target list says what a build would make.
#
#   package_build_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR WORK_DIR" >&2; exit 2; }
SRC=$1
WORK=$2
fail() { echo "package_build_test: $*" >&2; exit 1; }
rm -rf "$WORK"
"${CMAKE:-cmake}" -S "$SRC" -B "$WORK" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DR08_BUILD_BENCHMARKS=OFF >"$WORK.log" 2>&1 || { cat "$WORK.log" >&2; fail "configure failed"; }
# What the build would link: programs and libraries, by file name.
targets=$(ninja -C "$WORK" -t targets all | sed -n 's/^\([^ :]*\): \(CXX_EXECUTABLE\|CXX_SHARED\|CXX_STATIC\).*/\1/p' \
            | xargs -r -n1 basename | sort -u)
for wanted in libr08.so r08 r08-host; do
  grep -qxF "$wanted" <<<"$targets" || fail "the package build lacks $wanted"
done
unwanted=$(grep -E '^(tst_|lib)?(tst_|bench|r08-bench|r08bench|r08-screenshots|r08-page-digest|r08test|r08-testseams)' <<<"$targets" || true)
[ -z "$unwanted" ] || fail "the package build would build test or benchmark targets: $(tr '\n' ' ' <<<"$unwanted")"
[ ! -e "$WORK/CTestTestfile.cmake" ] || fail "the package build has a test suite (CTestTestfile.cmake)"
rm -rf "$WORK" "$WORK.log"
echo "package_build_test: programs and plug-in only, no test or benchmark target"
