#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every test a document names (`Suite.TestName` in backticks) is one the test binaries have, so
# that a renamed or removed test cannot leave the words pointing at nothing. Names each missing
# test with its file and line and exits 1; usage: DOCUMENT... -- TEST_BINARY...
set -euo pipefail
documents=()
while (($#)) && [[ $1 != -- ]]; do
  documents+=("$1")
  shift
done
[[ ${1:-} == -- ]] || { echo "usage: check-test-names.sh DOCUMENT... -- TEST_BINARY..." >&2; exit 2; }
shift

# gtest lists a suite on a line of its own, its tests indented below it; a parameterised one as
# Prefix/Suite.Test/Param, which a document names as Suite.Test.
known=$(for binary in "$@"; do
  "$binary" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; sub(/\.$/, "", suite); sub(/^.*\//, "", suite); next }
    { name = $1; sub(/\/.*$/, "", name); print suite "." name }'
done | sort -u)

missing=0
for document in "${documents[@]}"; do
  while IFS=: read -r line name; do
    name=${name//\`/}
    if ! grep -qxF "$name" <<<"$known"; then
      echo "$document:$line: names the test $name, which no test binary has" >&2
      missing=$((missing + 1))
    fi
  done < <(grep -no '`[A-Z][A-Za-z0-9]*\.[A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*`' "$document" || true)
done
if ((missing > 0)); then
  echo "$missing test name(s) in the documents name no test" >&2
  exit 1
fi
echo "test names: every test the documents name exists"
