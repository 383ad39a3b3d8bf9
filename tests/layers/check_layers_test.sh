#!/usr/bin/env bash
# The layer check passes on the tree, and fails on a copy of it where the
# engine includes a header of the forms layer, a data test one of the engine,
# the forms layer one of the engine's internal headers and the support layer
# one of the data layer, naming all four.
set -euo pipefail
SRC=$1
"$SRC/scripts/check-layers" "$SRC"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tests" "$work/scripts"
cp -r "$SRC/src" "$SRC/host" "$work/"
cp -r "$SRC/tests/engine" "$SRC/tests/data" "$SRC/tests/support" "$work/tests/"
cp "$SRC/scripts/check-layers" "$work/scripts/"
echo '#include "U_Preview7.h"' >> "$work/src/reportengine/Report.cpp"
echo '#include "PageModel.h"' >> "$work/tests/data/tst_data_dataset.cpp"
echo '#include "LayoutEngine_p.h"' >> "$work/src/forms/PageView.cpp"
echo '#include "Errors.h"' >> "$work/src/support/AtomicFile.cpp"

set +e
out=$("$work/scripts/check-layers" "$work" 2>&1)
rc=$?
set -e
echo "$out"
[ $rc -eq 1 ] || { echo "FAIL: exit $rc on a planted violation"; exit 1; }
grep -q 'src/reportengine/Report.cpp: includes "U_Preview7.h" of forms, which reportengine may not use' <<<"$out" \
  || { echo "FAIL: the engine's include is not named"; exit 1; }
grep -q 'tests/data/tst_data_dataset.cpp: includes "PageModel.h" of reportengine, which data may not use' <<<"$out" \
  || { echo "FAIL: the data test's include is not named"; exit 1; }
grep -q 'src/forms/PageView.cpp: includes "LayoutEngine_p.h", internal to the engine' <<<"$out" \
  || { echo "FAIL: the internal header's include is not named"; exit 1; }
grep -q 'src/support/AtomicFile.cpp: includes "Errors.h" of data, which support may not use' <<<"$out" \
  || { echo "FAIL: the support layer's include is not named"; exit 1; }
[ "$(grep -c 'may not use\|internal to the engine' <<<"$out")" -eq 4 ] || { echo "FAIL: more than the planted violations"; exit 1; }
echo "check-layers: planted violations found"
