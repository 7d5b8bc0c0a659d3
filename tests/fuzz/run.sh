#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fuzz targets with clang (beside the main build, which must be built) and runs each
# for a bounded time on its corpus: the seeds made from the data set plus what earlier runs kept.
# A crash or a failed check stops with the input saved under <build>/fuzz/artifacts.
# Usage: tests/fuzz/run.sh <main build folder> <seconds per target> [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
main=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(level_file level_link picture world font wav hsc session)
fuzz=$main/fuzz
mkdir -p "$fuzz/logs" "$fuzz/artifacts"

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing (tools/setup-deps.sh installs it)" >&2
  exit 1
fi
build_log=$fuzz/logs/build.log
if ! { CXX=clang++ cmake -S "$root/tests/fuzz" -B "$fuzz" -DNIB_MAIN_BUILD="$main" &&
       cmake --build "$fuzz" -j "${NIB_FUZZ_JOBS:-4}"; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
rm -rf "$fuzz/seeds"
"$fuzz/make_fuzz_seeds" "$main/data" "$fuzz/seeds"

# Inputs as long as each format needs, a little past its largest case: libFuzzer would otherwise
# stop near the longest seed, short of a picture over its pixel limit (800 + 65,532 bytes), a
# world's module past 64 KiB behind its selector byte, an HSC module of 50 patterns, or a level
# link past its bound of 8,800 characters.
declare -A max_len=([picture]=70000 [world]=70000 [hsc]=65536 [level_link]=9000)

failed=0
for t in "${targets[@]}"; do
  mkdir -p "$fuzz/corpus/$t"
  log=$fuzz/logs/$t.log
  # Absolute folders: the world target works in a folder of its own.
  if "$fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="${max_len[$t]:-0}" \
      -artifact_prefix="$fuzz/artifacts/$t-" "$fuzz/corpus/$t" "$fuzz/seeds/$t" >"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo '?')
    # After a long run, keep only the inputs that add coverage, so later runs start quickly.
    if ((seconds >= 60)); then
      rm -rf "$fuzz/corpus/$t.min" && mkdir "$fuzz/corpus/$t.min"
      "$fuzz/fuzz_$t" -merge=1 "$fuzz/corpus/$t.min" "$fuzz/corpus/$t" >>"$log" 2>&1 &&
        rm -rf "$fuzz/corpus/$t" && mv "$fuzz/corpus/$t.min" "$fuzz/corpus/$t"
    fi
    echo "fuzz_$t: $runs runs in ${seconds} s, corpus $(ls "$fuzz/corpus/$t" | wc -l) files"
  else
    echo "fuzz_$t: FAILED (input saved in $fuzz/artifacts, log $log)" >&2
    grep -v '^#\|Uses:' "$log" | tail -40 >&2
    failed=1
  fi
done
exit $failed
