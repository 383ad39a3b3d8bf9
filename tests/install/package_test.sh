#!/usr/bin/env bash
# The Debian package, built with CPack from the build tree:
#   - it holds exactly the expected files, under /usr;
#   - lintian finds no error and no warning in it;
#   - its Depends names the package of every library its binaries link
#     (Qt 6, libpq, the C++ runtime), each once, plus the PostgreSQL driver
#     for Qt SQL, which Qt loads at run time, and fonts-liberation;
#   - its binaries carry Debian's hardening (stack protector, fortified
#     calls where there are any, read-only relocations bound at load);
#   - the programs unpacked from it answer --help and --version, and every
#     manual page formats;
#   - no installed package ships its files, and apt would install it on this
#     machine as it stands (a simulation: the machine is left alone).
#
#   package_test.sh BUILD_DIR EXPECTED_LIST VERSION WORK_DIR
# (EXPECTED_LIST holds paths relative to the install prefix)
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 BUILD_DIR EXPECTED_LIST VERSION WORK_DIR" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
EXPECTED=$2
VERSION=$3
WORK=$4
fail() { echo "package_test: $*" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

"${CPACK:-cpack}" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 \
  || { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
debs=("$WORK"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $WORK, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = r08 ] || fail "package name is not r08"
[ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "package version is not $VERSION"

# Exactly the expected files (directories aside).
diff -u <(sed 's|^|./usr/|' "$EXPECTED" | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort) \
  || fail "package files differ from $EXPECTED (- expected, + packaged)"

# Depends: package names without their version constraints.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/\|.*//; s/^ +//; s/ +$//' | sort -u)
has() { grep -qxF "$1" <<<"$names"; }
for p in libqt6sql6-psql libpq5 fonts-liberation; do
  has "$p" || fail "Depends lacks $p: $depends"
done
dupes=$(tr ',' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sort | uniq -d)
[ -z "$dupes" ] || fail "Depends names $dupes more than once: $depends"

# The long description reads as written (a CMake list would show ';').
dpkg-deb -f "$deb" Description | grep -q ';' && fail "Description mangled: $(dpkg-deb -f "$deb" Description)"

# lintian: no error, no warning (information tags are fine).
command -v lintian >/dev/null || fail "lintian is missing (scripts/deps --test installs it)"
lintian --allow-root --tag-display-limit 0 "$deb" >"$WORK/lintian.log" 2>&1 || true
if grep -E '^[EW]: ' "$WORK/lintian.log" >&2; then
  fail "lintian found errors or warnings (above)"
fi
# Qt's Portuguese translation is read at run time.
dpkg-deb -f "$deb" Recommends | grep -qw qt6-translations-l10n || fail "Recommends lacks qt6-translations-l10n"

# Every library a packaged binary links comes from a package in Depends.
dpkg-deb -x "$deb" "$WORK/root"
elves=()
for f in "$WORK"/root/usr/bin/* "$WORK"/root/usr/lib/*/r08/libr08.so; do
  [ -f "$f" ] && elves+=("$f")
done
[ ${#elves[@]} -eq 3 ] || fail "expected r08, r08-host and the private libr08.so in the package, found ${elves[*]}"
# (The outputs are read whole: grep -q ending a pipe early fails it.)
for f in "${elves[@]}"; do
  grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$(readelf -d "$f")" || fail "$f is not bound at load (-z now)"
  grep -q GNU_RELRO <<<"$(readelf -l "$f")" || fail "$f has no read-only relocations (-z relro)"
  grep -q '__stack_chk_fail' <<<"$(readelf -s --wide "$f")" || fail "$f has no stack protector"
done
grep -q '__[a-z]*_chk@' <<<"$(readelf -s --wide "$WORK/root/usr/bin/r08")" || fail "r08 calls no fortified function"

# The unpacked programs answer, and every manual page formats cleanly.
"$WORK/root/usr/bin/r08" --help >"$WORK/help.txt" || fail "r08 --help failed"
grep -q '^Uso:' "$WORK/help.txt" || fail "r08 --help printed no usage"
[ "$("$WORK/root/usr/bin/r08-host" --version)" = "r08-host $VERSION" ] || fail "r08-host --version"
for page in "$WORK"/root/usr/share/man/man1/*.1.gz; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
  [ -z "$out" ] || fail "man -l $page warns: $out"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" | grep -q 'STATUS DE SAÍDA' || fail "$page has no exit status section"
done
# The libraries each file names itself (NEEDED), where the loader finds them.
linked=$(for f in "${elves[@]}"; do
           needed=$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
           ldd "$f" | awk -v needed="$needed" 'BEGIN { n = split(needed, a, "\n"); for (i = 1; i <= n; i++) want[a[i]] = 1 }
                                              $2 == "=>" && $3 ~ /^\// && want[$1] { print $3 }'
         done | sort -u)
[ -n "$linked" ] || fail "found no linked library to check"
# Their packages, in one query; with merged /usr a file may be known under
# either spelling.
owners=$(dpkg-query -S $(for l in $linked; do echo "$l" "/usr$l" "${l#/usr}"; done | tr ' ' '\n' | sort -u) 2>/dev/null || true)
for l in $linked; do
  pkg=$(awk -v a="$l" -v b="/usr$l" -v c="${l#/usr}" '$2 == a || $2 == b || $2 == c { sub(/:.*/, "", $1); print $1; exit }' <<<"$owners")
  [ -n "$pkg" ] || fail "no package ships $l"
  has "$pkg" || fail "the package links $l of package $pkg, not in Depends: $depends"
done
has libqt6core6 || fail "Depends lacks libqt6core6: $depends"

# No file of the package belongs to another installed package.
clashes=$(dpkg-query -S $(sed 's|^|/usr/|' "$EXPECTED") 2>/dev/null | grep -v '^r08:' || true)
[ -z "$clashes" ] || fail "files already shipped by other packages: $clashes"

# apt would install it here without complaint.
apt-get install -s -q -o Debug::NoLocking=1 "$deb" >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get cannot install the package"; }
grep -q '^Inst r08 ' "$WORK/apt.log" || { cat "$WORK/apt.log" >&2; fail "apt-get would not install r08"; }
echo "package_test: $(basename "$deb"): files, lintian, Depends ($depends), hardening, programs, manual pages and install simulation: ok"
