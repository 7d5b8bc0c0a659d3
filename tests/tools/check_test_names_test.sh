#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The test-name check against a stand-in test binary: a name it lacks is reported with its file
# and line, while its plain and parameterised tests and a file name in capitals pass unnamed.
set -euo pipefail
check=${1:?usage: check_test_names_test.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cat >"$tree/tests" <<'SH'
#!/bin/sh
printf 'KeyTable.\n  EveryKeyPosition\nOurLevels/LevelTest.\n  PlaysIt/0  # GetParam() = 0\n'
SH
chmod +x "$tree/tests"
printf 'Held by `KeyTable.EveryKeyPosition` and\n`LevelTest.PlaysIt`; reads `NIBBLOT.VEL`.\nAnd `KeyTable.GoneAway`.\n' \
  >"$tree/doc.md"

status=0
out=$(bash "$check" "$tree/doc.md" -- "$tree/tests" 2>&1) || status=$?
ok=1
[[ $status -eq 1 ]] || { echo "exit status $status, not 1"; ok=0; }
[[ $out == *"doc.md:3: names the test KeyTable.GoneAway, which no test binary has"* ]] ||
  { echo "the missing test is not named"; ok=0; }
[[ $out == *"1 test name(s)"* ]] || { echo "a test that exists was reported"; ok=0; }
((ok)) || { echo "--- the check printed:"; echo "$out"; exit 1; }
echo "the test-name check names each missing test"
