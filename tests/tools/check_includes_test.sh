#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The include check on a small tree with one fault of each kind: each is reported with its file
# and line (a cycle by its modules), the check fails, and the includes that keep the rule pass
# unnamed.
set -euo pipefail
check=${1:?usage: check_includes_test.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{screen,world,game,level,machine,brandnew,host/sdl} "$tree"/tools
printf '#include <vector>\n#include "screen/video.h"\n#include "world/level.h"\n' >"$tree/src/screen/up.cpp"
printf '#include "level/maze.h"\n#include <SDL.h>\n' >"$tree/src/world/sdl.cpp"
printf '#include "host/sdl/sdl_window.h"\n' >"$tree/src/game/main.cpp"
printf '#include "host/sdl/sdl_window.h"\n' >"$tree/src/game/other.cpp"
printf '#  include <adplug/hsc.h>\n' >"$tree/src/level/music.cpp"
printf '#include "local.h"\n' >"$tree/src/brandnew/thing.cpp"
printf '#include <sys/stat.h>\n#include <host/sdl/sdl_window.h>\n' >"$tree/src/world/angled.cpp"
# Windows' headers belong to a module's Windows form alone.
printf '#include <io.h>\n#include <windows.h>\n' >"$tree/src/machine/files_windows.cpp"
printf '#include <iostream>\n#include <windows.h>\n' >"$tree/src/world/timer.cpp"
# A copy of the table kept by hand, one row behind.
printf '| folder or file | may include besides itself |\n| --- | --- |\n| `src/machine` | nothing |\n\n' >"$tree/HACKING.md"
# Two modules that need each other, one through its .cpp only: a cycle, however it runs.
printf '#pragma once\n' >"$tree/src/level/ring_a.h"
printf '#include "level/ring_b.h"\n' >"$tree/src/level/ring_a.cpp"
printf '#pragma once\n#include "level/ring_c.h"\n' >"$tree/src/level/ring_b.h"
printf '#pragma once\n' >"$tree/src/level/ring_c.h"
printf '#include "level/ring_c.h"\n#include "level/ring_a.h"\n' >"$tree/src/level/ring_c.cpp"

status=0
out=$(bash "$check" "$tree" 2>&1) || status=$?
expect=(
  'src/screen/up.cpp:3: #include "world/level.h": src/screen may not include world/'
  'src/world/sdl.cpp:2: #include <SDL.h>: only src/host/sdl/ may use SDL'
  'src/game/other.cpp:1: #include "host/sdl/sdl_window.h": src/game may not include host/sdl/'
  'src/level/music.cpp:1: #  include <adplug/hsc.h>: only src/host/hsc_player.cpp may use adplug'
  'src/brandnew/thing.cpp: the folder src/brandnew has no row'
  'src/world/angled.cpp:2: #include <host/sdl/sdl_window.h>: src/world may not include host/sdl/'
  'src/world/timer.cpp:2: #include <windows.h>: only *_windows.cpp may use windows.h'
  'src/level/ring_a: is in an include cycle'
  'src/level/ring_b: is in an include cycle'
  'src/level/ring_c: is in an include cycle'
  'HACKING.md: its include table is not this script'"'"'s'
  '11 include(s) break the layer rule'
)
ok=1
[[ $status -eq 1 ]] || { echo "exit status $status, not 1"; ok=0; }
for e in "${expect[@]}"; do
  [[ $out == *"$e"* ]] || { echo "missing: $e"; ok=0; }
done
[[ $out != *"src/game/main.cpp:"* ]] || { echo "the game's entry point may open the window"; ok=0; }
[[ $out != *"files_windows.cpp"* ]] || { echo "a Windows form may use Windows' headers"; ok=0; }
[[ $out != *"src/world/sdl: is in"* ]] || { echo "a module with no way back is in no cycle"; ok=0; }
((ok)) || { echo "--- the check printed:"; echo "$out"; exit 1; }
echo "the include check reports each broken rule"
