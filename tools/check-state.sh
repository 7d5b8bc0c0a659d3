#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Program-wide state as a build fact: lists the mutable objects with static storage that the
# libraries and object files define (from their symbols: data and bss, not read-only data) and
# checks each against the table of resets. Names each object missing from the table, each row
# that names no object, and each reset that the reset lists never call; exits 1 on any.
# Usage: [--also OTHER_TABLE] ROOT TABLE LIBRARY_OR_OBJECT...
# With --also, the rows of OTHER_TABLE count too but may name objects these files lack: the
# page's build (WebAssembly, read with llvm-readobj) has its own table beside the native one,
# whose modules it shares.
set -euo pipefail
also=
if [[ ${1:-} == --also ]]; then
  also=${2:?usage: check-state.sh [--also OTHER_TABLE] ROOT TABLE LIBRARY_OR_OBJECT...}
  shift 2
fi
usage="usage: check-state.sh [--also OTHER_TABLE] ROOT TABLE LIBRARY_OR_OBJECT..."
root=${1:?$usage}
table=${2:?$usage}
shift 2
(($# > 0)) || { echo "$usage" >&2; exit 2; }
# Where every reset is called from, below the programs and for the whole program.
resetLists=(src/world/core_state.cpp tests/unit/program_state.h)

# "file<TAB>object" for each object: nib:: and anonymous namespaces dropped, parameter lists
# emptied, so that a function's static reads function()::name. An inline variable of a header is
# defined in every file that uses it: it is one object, of the file "inline".
objects() {
  for lib in "$@"; do
    # Read whole: grep -q would close the pipe on llvm-readobj, which pipefail takes as failure.
    if command -v llvm-readobj >/dev/null &&
      [[ $( (llvm-readobj --file-headers "$lib" 2>/dev/null || true) | grep -c '^Format: WASM' || true) -gt 0 ]]; then
      wasmData "$lib"
    else
      elfData "$lib"
    fi
  done | awk -F'\t' '
    {
      file = $1; name = $2
      if (name ~ /^(guard variable|typeinfo|vtable|VTT|construction vtable|std::|__|DW\.ref|\.)/) next
      gsub(/\(anonymous namespace\)::/, "", name)
      sub(/^nib::/, "", name)
      while (match(name, /\([^()]*\)/)) name = substr(name, 1, RSTART - 1) "<>" substr(name, RSTART + RLENGTH)
      gsub(/<>/, "()", name)
      gsub(/\) const::/, ")::", name)  # the static of a const member, named without spaces
      print file "\t" name
    }' | sort -u
}

# ELF: "file<TAB>name" of each object in data or bss (thread_local ones are typed TLS and live in
# .tdata and .tbss).
elfData() {
  nm -C --format=sysv "$1" | awk -F'|' '
    /^Symbols from / {
      f = $0; sub(/^Symbols from /, "", f); sub(/:$/, "", f)
      if (f ~ /\]$/) { sub(/.*\[/, "", f); sub(/\]$/, "", f) } else sub(/.*\//, "", f)
      sub(/\.[a-z]+\.o$/, "", f); sub(/\.o$/, "", f)
      next
    }
    NF >= 7 {
      name = $1; sub(/[ \t]+$/, "", name)
      class = $3; gsub(/ /, "", class)
      type = $4; gsub(/ /, "", type)
      section = $7; gsub(/ /, "", section)
      if (type != "OBJECT" && type != "TLS") next
      if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
      print ((class == "u" || class == "V" || class == "v") ? "inline" : f) "\t" name
    }'
}

# WebAssembly (the page): its symbols have no sections, but each data symbol names its segment,
# whose name tells .data and .bss from .rodata; weak ones are inline variables.
wasmData() {
  llvm-readobj --sections --symbols "$1" | awk '
    function number(text,    n, i, digit) {
      n = 0
      for (i = 3; i <= length(text); ++i) {
        digit = index("0123456789abcdef", tolower(substr(text, i, 1))) - 1
        n = n * 16 + digit
      }
      return n
    }
    /^File: / { f = $0; sub(/^File: /, "", f)
                if (f ~ /\)$/) { sub(/.*\(/, "", f); sub(/\)$/, "", f) } else sub(/.*\//, "", f)
                sub(/\.[a-z]+\.o$/, "", f); sub(/\.o$/, "", f)
                segments = 0; delete segment; next }
    /^ *Segment \{/ { inSegment = 1; next }
    inSegment && /^ *Name: / { segment[segments++] = $2; inSegment = 0; next }
    /^ *Symbol \{/ { inSymbol = 1; name = ""; data = 0; weak = 0; undefined = 0; at = -1; next }
    inSymbol && /^ *Name: / { name = $2; next }
    inSymbol && /^ *Type: DATA/ { data = 1; next }
    inSymbol && /BINDING_WEAK/ { weak = 1; next }
    inSymbol && /UNDEFINED/ { undefined = 1; next }
    inSymbol && /^ *Segment: / { at = number($2); next }
    inSymbol && /^ *\}/ {
      inSymbol = 0
      if (!data || undefined || at < 0) next
      if (segment[at] !~ /^\.(data|bss|tdata|tbss)\./) next
      print (weak ? "inline" : f) "\t" name
    }' | c++filt
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

declare -A reset=() optional=()
while read -r file object how; do
  [[ -z $file || $file == \#* ]] && continue
  reset["$file"$'\t'"$object"]=$how
done <"$table"
if [[ -n $also ]]; then
  while read -r file object how; do
    [[ -z $file || $file == \#* ]] && continue
    reset["$file"$'\t'"$object"]=$how
    optional["$file"$'\t'"$object"]=1
  done <"$also"
fi

# The reset lists as code: a reset named only in a comment is not called.
calls=$(cd "$root" && awk '{
  rest = $0; code = ""
  while (rest != "") {
    if (inBlock) {
      end = index(rest, "*/"); if (!end) break
      rest = substr(rest, end + 2); inBlock = 0; continue
    }
    block = index(rest, "/*"); line = index(rest, "//")
    if (line && (!block || line < block)) { code = code substr(rest, 1, line - 1); break }
    if (!block) { code = code rest; break }
    code = code substr(rest, 1, block - 1); rest = substr(rest, block + 2); inBlock = 1
  }
  print code
}' "${resetLists[@]}")

# The lines of the function `name` defined in `file` (its first line ends in "{"), without
# comments; empty when it is not there.
bodyOf() {
  awk -v fn="$1" '
    !inBody && $0 ~ ("(^|[^[:alnum:]_])" fn "\\([^;]*\\) (const )?\\{$") && $0 !~ /^[[:space:]]*\/\// { inBody = 1; next }
    inBody && /^}/ { exit }
    inBody { sub(/\/\/.*/, ""); print }' "$2"
}

declare -A seen=()
while IFS=$'\t' read -r file object; do
  seen["$file"$'\t'"$object"]=1
  if [[ -z ${reset["$file"$'\t'"$object"]+set} ]]; then
    where="defined in $file.cpp"
    [[ $file == inline ]] && where="defined inline in a header: its row's file is inline"
    fail "$object ($where) is program-wide state with no row in $table naming its reset"
  fi
done < <(objects "$@")

for key in "${!reset[@]}"; do
  file=${key%%$'\t'*}
  object=${key#*$'\t'}
  how=${reset[$key]}
  if [[ -z ${seen[$key]+set} ]]; then
    [[ -n ${optional[$key]+set} ]] || fail "$table names $object in $file.cpp, which the libraries no longer define"
  elif [[ $how != none:* ]]; then
    if ! grep -qE "(^|[^[:alnum:]_])$how\(\);" <<<"$calls"; then
      fail "$object's reset $how is called from none of ${resetLists[*]}"
    fi
    # The reset is beside its object and puts it back: its body, or that of a function of the
    # same file it calls, names the object (or, for a function's static, the function holding it).
    if [[ $file == inline ]]; then
      # An inline variable's reset is in the module of the header that defines it.
      source=$(cd "$root" && grep -rlE --include="*.cpp" "(^|[^[:alnum:]_])$how\(\) \{" src tools 2>/dev/null | head -1 || true)
    else
      source=$(cd "$root" && find src tools -name "$file.cpp" -print -quit 2>/dev/null || true)
    fi
    body=
    [[ -n $source ]] && body=$(bodyOf "$how" "$root/$source")
    for helper in $(grep -oE '[[:alnum:]_]+\(' <<<"$body" | tr -d '(' | sort -u); do
      [[ $helper == "$how" ]] || body+=$'\n'$(bodyOf "$helper" "$root/$source")
    done
    name=${object##*::}
    holder=${object%%()::*}
    holder=${holder##*::}
    if [[ -z $body ]]; then
      fail "$object's reset $how is not defined beside it (in $file.cpp)"
    elif ! grep -qE "(^|[^[:alnum:]_])($name|$holder)([^[:alnum:]_]|$)" <<<"$body"; then
      fail "$object's reset $how does not touch it"
    fi
  fi
done

if ((failures > 0)); then
  echo "$failures problem(s) with program-wide state (see HACKING.md)" >&2
  exit 1
fi
echo "program state: every program-wide object of the libraries has its reset"
