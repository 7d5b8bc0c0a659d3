#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every C++ file of the repository as clang-format writes it with the repository's .clang-format;
# prints the first differences of each file that is not and exits 1. Usage: ROOT.
set -euo pipefail
cd "${1:?usage: check-format.sh ROOT}"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (tools/setup-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run -Werror "${files[@]}"
echo "clang-format: all ${#files[@]} C++ files keep the style"
