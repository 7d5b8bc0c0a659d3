#!/usr/bin/env bash
# Installs the Debian packages the build, the data set and the tests need, when some are missing.
# As root it calls apt-get directly, otherwise through sudo when there is one; failing both it
# prints the one command to run and stops.
set -euo pipefail

packages=(
  g++ make cmake pkg-config gzip
  libsdl2-dev libx11-dev libxtst-dev libadplug-dev
  libgtest-dev libbenchmark-dev
  console-setup-linux unifont
  xvfb xdotool
  libgl1-mesa-dri
  zlib1g-dev desktop-file-utils appstream lintian dpkg-dev groff-base
  clang libclang-rt-14-dev clang-format
  emscripten chromium nodejs
)
# The page's tests install puppeteer-core with npm. A node from elsewhere brings its own npm and
# conflicts with Debian's package, so that one is asked for only when no npm is there.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "These Debian packages are missing. Install them, then run make again:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
# One line says what is installed; apt's own output is shown only when it fails.
echo "Installing the missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${run[@]}" apt-get update -qq && \
       "${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing failed; the command was: apt-get install ${missing[*]}" >&2
  exit 1
fi
