#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The state check on a small library with planted globals: the object missing from the table (a
# thread_local one, an inline one of a header named once, one of a program's own main.cpp, one of
# the page's WebAssembly), a reset no list calls (or names only in a comment), a reset that
# leaves its object alone and a row left over are each named and fail the check, while a listed
# object, a constant and a correct table pass unnamed.
set -euo pipefail
check=${1:?usage: check_state_test.sh CHECK_SCRIPT CXX}
cxx=${2:?usage: check_state_test.sh CHECK_SCRIPT CXX}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
src=$tree/src/planted
mkdir -p "$src" "$tree"/src/world "$tree"/tests/unit
cat >"$tree/src/world/core_state.cpp" <<'CPP'
void resetCoreState() {
  resetHidden();
  resetMain();
  // resetCommented(); once it has a module
  /* resetCommented();
     resetCommented(); */
}
CPP
printf 'inline void resetProgramState() {}\n' >"$tree/tests/unit/program_state.h"
# An inline variable of a header, used by two files: one object, not one a file.
cat >"$src/shared.h" <<'CPP'
namespace nib {
struct Shared {
  inline static int uses = 0;
};
}  // namespace nib
CPP
cat >"$src/planted.cpp" <<'CPP'
#include "shared.h"
namespace nib {
int plantedCounter = 0;
int commented = 0;
int untouched = 0;
thread_local int perThread = 0;
extern const int Constant = 3;
namespace {
int hidden = 1;
void clearCounters() {
  plantedCounter = 0;
  commented = 0;
}
}  // namespace
int kept() {
  static int calls = 0;
  return ++Shared::uses + ++calls + ++hidden + plantedCounter + ++commented + ++perThread +
         ++untouched;
}
// Leaves `untouched` alone; the rest it puts back, through a helper for two of them.
void resetHidden() {
  hidden = 1;
  clearCounters();
  perThread = 0;
  Shared::uses = 0;
}
void resetCommented() {
  commented = 0;
}
}  // namespace nib
CPP
printf '#include "shared.h"\nint other() { return ++nib::Shared::uses; }\n' >"$src/other.cpp"
# A program's entry point is an object file of its own, outside the libraries.
printf 'namespace nib {\nint mainState = 0;\nvoid resetMain() {\n  mainState = 0;\n}\n}\nint main() { return ++nib::mainState; }\n' \
  >"$src/main.cpp"
for f in planted other main; do
  "$cxx" -std=c++20 -O2 -I"$src" -c "$src/$f.cpp" -o "$tree/$f.cpp.o"
done
ar rcs "$tree/libplanted.a" "$tree/planted.cpp.o" "$tree/other.cpp.o"

run() {
  status=0
  out=$(bash "$check" "$tree" "$tree/table.txt" "$tree/libplanted.a" "$tree/main.cpp.o" 2>&1) ||
    status=$?
}
ok=1
expectIn() { [[ $out == *"$1"* ]] || { echo "missing: $1"; ok=0; }; }

printf '# a comment\nplanted hidden resetHidden\nplanted kept()::calls none: counts calls\nplanted gone resetHidden\nplanted commented resetCommented\nplanted untouched resetHidden\nplanted plantedCounter resetHidden\n' \
  >"$tree/table.txt"
run
[[ $status -eq 1 ]] || { echo "exit status $status, not 1"; ok=0; }
expectIn 'perThread (defined in planted.cpp) is program-wide state with no row'
expectIn "commented's reset resetCommented is called from none of"
expectIn "untouched's reset resetHidden does not touch it"
expectIn 'names gone in planted.cpp, which the libraries no longer define'
expectIn 'Shared::uses (defined inline in a header: its row'"'"'s file is inline) is program-wide state'
[[ $(grep -c 'Shared::uses' <<<"$out") -eq 1 ]] || { echo "the inline variable is not named once"; ok=0; }
expectIn 'mainState (defined in main.cpp) is program-wide state with no row'
expectIn '6 problem(s) with program-wide state'
[[ $out != *"hidden's"* && $out != *"plantedCounter's"* && $out != *Constant* ]] ||
  { echo "a listed object, one reset through a helper, or a constant was named"; ok=0; }
((ok)) || { echo "--- the check printed:"; echo "$out"; exit 1; }

printf 'planted hidden resetHidden\nplanted plantedCounter resetHidden\nplanted kept()::calls none: counts calls\nplanted commented resetHidden\nplanted untouched none: planted\nplanted perThread resetHidden\ninline Shared::uses resetHidden\nmain mainState resetMain\n' \
  >"$tree/table.txt"
run
[[ $status -eq 0 ]] || { echo "a complete table failed ($status):"; echo "$out"; exit 1; }
# WebAssembly objects, as the page's build makes them, with the native table's rows optional.
if command -v clang++ >/dev/null && command -v llvm-readobj >/dev/null &&
  echo 'int x;' | clang++ --target=wasm32 -x c++ -c - -o "$tree/probe.o" 2>/dev/null; then
  printf 'namespace nib {\nint pageOnly = 0;\nint pageKept = 0;\nconst int Fixed[3] = {1, 2, 3};\nvoid resetPage() {\n  pageKept = 0;\n}\n}\nint page(int i) { return ++nib::pageOnly + ++nib::pageKept + nib::Fixed[i]; }\n' \
    >"$src/page.cpp"
  clang++ --target=wasm32 -std=c++20 -O1 -c "$src/page.cpp" -o "$tree/page.cpp.o"
  printf 'page pageKept none: planted\n' >"$tree/page-table.txt"
  status=0
  out=$(bash "$check" --also "$tree/table.txt" "$tree" "$tree/page-table.txt" "$tree/page.cpp.o" 2>&1) ||
    status=$?
  [[ $status -eq 1 && $out == *"pageOnly (defined in page.cpp) is program-wide state with no row"* &&
    $out == *"1 problem(s)"* ]] ||
    { echo "a page object without its row was not named alone ($status):"; echo "$out"; exit 1; }
else
  echo "[ skipped ] no clang++ for WebAssembly here: the page's objects are not planted"
fi
echo "the state check names each object without its reset"
