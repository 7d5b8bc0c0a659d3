#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The licence-line check on a small tree: a file without the line is named and fails the check,
# files with it (after a #! line too) pass unnamed, and a build folder's files are not sources.
set -euo pipefail
check=${1:?usage: check_spdx_test.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/game "$tree"/tools "$tree"/build/generated
printf '// SPDX-License-Identifier: GPL-2.0-or-later\nint a;\n' >"$tree/src/game/good.cpp"
printf '#!/bin/sh\n# SPDX-License-Identifier: GPL-2.0-or-later\n' >"$tree/tools/good.sh"
printf '// A new file someone forgot to mark.\nint b;\n' >"$tree/src/game/new.h"
printf '# rules\n' >"$tree/tools/CMakeLists.txt"
printf 'int c;\n' >"$tree/build/generated/font.cpp"

status=0
out=$(bash "$check" "$tree" 2>&1) || status=$?
ok=1
[[ $status -eq 1 ]] || { echo "exit status $status, not 1"; ok=0; }
for e in 'src/game/new.h: no SPDX' 'tools/CMakeLists.txt: no SPDX' '2 source file(s) lack'; do
  [[ $out == *"$e"* ]] || { echo "missing: $e"; ok=0; }
done
for n in good.cpp good.sh font.cpp; do
  [[ $out != *"$n"* ]] || { echo "named $n, which needs no fix"; ok=0; }
done
((ok)) || { echo "--- the check printed:"; echo "$out"; exit 1; }
echo "the licence-line check names each unmarked file"
