#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file says its licence in an SPDX line among its first three lines. Names each
# file that does not and exits 1; usage: ROOT.
set -euo pipefail
cd "${1:?usage: check-spdx.sh ROOT}"
# The build folders are the build's own output; .git is git's, node_modules npm's.
mapfile -t files < <(find . \( -name .git -o -name node_modules -o -name 'build' -o -name 'build-*' \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.in' -o -name '*.cmake' \
     -o -name '*.js' -o -name '*.mjs' -o -name '*.rc' -o -name '*.nsi' -o -name '*.html' -o -name '*.css' \
     -o -name CMakeLists.txt -o -path ./Makefile -o -path ./.ci/run \) -print | sed 's|^\./||' | sort)
missing=0
for f in "${files[@]}"; do
  if ! head -n 3 -- "$f" | grep -q 'SPDX-License-Identifier: '; then
    echo "$f: no SPDX-License-Identifier line at its top"
    missing=$((missing + 1))
  fi
done
if ((missing > 0)); then
  echo "$missing source file(s) lack the licence line (// or # SPDX-License-Identifier: GPL-2.0-or-later)"
  exit 1
fi
echo "licence lines: all ${#files[@]} source files have one"
