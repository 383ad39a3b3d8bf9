#!/usr/bin/env bash
# The Debian package, built with CPack from the build tree:
#   - it holds exactly the expected files, under /usr;
#   - its Depends names the package of every library its binaries link
#     (Qt 6, the C++ runtime), plus the PostgreSQL driver for Qt SQL and
#     libpq, which Qt loads at run time;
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
for p in libqt6sql6-psql libpq5; do
  has "$p" || fail "Depends lacks $p: $depends"
done
# Qt's Portuguese translation is read at run time.
dpkg-deb -f "$deb" Recommends | grep -qw qt6-translations-l10n || fail "Recommends lacks qt6-translations-l10n"

# Every library a packaged binary links comes from a package in Depends.
dpkg-deb -x "$deb" "$WORK/root"
elves=()
for f in "$WORK"/root/usr/bin/* "$WORK"/root/usr/lib/libr08.so "$WORK"/root/usr/lib/*/libr08.so; do
  [ -f "$f" ] && elves+=("$f")
done
[ ${#elves[@]} -eq 3 ] || fail "expected r08, r08-host and libr08.so in the package, found ${elves[*]}"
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
echo "package_test: $(basename "$deb"): files, Depends ($depends) and install simulation: ok"
