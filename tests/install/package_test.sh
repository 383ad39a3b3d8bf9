#!/usr/bin/env bash
# The Debian package, built with CPack from the build tree:
#   - it holds exactly the expected files, under /usr;
#   - its Depends names the package of every library its binaries link
#     (Qt 6, the C++ runtime), plus the PostgreSQL driver for Qt SQL and
#     libpq, which Qt loads at run time;
#   - apt would install it on this machine as it stands (a simulation: the
#     machine is left alone).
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

# Every library a packaged binary links comes from a package in Depends.
dpkg-deb -x "$deb" "$WORK/root"
owner() { # the package that ships library path $1 (merged /usr: try both spellings)
  local p
  for p in "$1" "/usr$1" "${1#/usr}"; do
    dpkg-query -S "$p" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
  done
  return 1
}
checked=0
for f in "$WORK/root/usr/bin/"* "$WORK"/root/usr/lib*/libr08.so "$WORK"/root/usr/lib/*/libr08.so; do
  [ -f "$f" ] || continue
  while read -r lib; do
    pkg=$(owner "$lib") || fail "no package ships $lib (linked by ${f#"$WORK"/root})"
    has "$pkg" || fail "${f#"$WORK"/root} links $lib of package $pkg, not in Depends: $depends"
    checked=$((checked + 1))
  done < <(ldd "$f" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | while read -r l; do
             # only the libraries the file names itself, not their own needs
             n=$(basename "$l")
             readelf -d "$f" | grep -qF "[$n]" && echo "$l"
           done)
done
[ "$checked" -gt 0 ] || fail "found no linked library to check"
has libqt6core6 || fail "Depends lacks libqt6core6: $depends"

# apt would install it here without complaint.
apt-get install -s -q -o Debug::NoLocking=1 "$deb" >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get cannot install the package"; }
grep -q '^Inst r08 ' "$WORK/apt.log" || { cat "$WORK/apt.log" >&2; fail "apt-get would not install r08"; }
echo "package_test: $(basename "$deb"): files, Depends ($depends) and install simulation: ok"
