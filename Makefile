# SPDX-License-Identifier: GPL-2.0-or-later
# Front door of the build. CMake does the work; these targets also install what is missing.
#   make play   set up, build, start the game      make test   set up, build, run every test
#   make edit   start the editor                   make bench  print the performance figures
#   make fuzz   run every fuzz target longer (FUZZ_SECONDS each, 300 by default)
#   make test SANITIZE=address,undefined   or   make test SANITIZE=thread
#   make install   install under PREFIX (/usr/local), into DESTDIR when given; make uninstall
#   make package   build the Debian package into build-package/package
#   make web       build the web page and serve it on a loopback address
#   make web-dist  build the web page into a folder of static files (build-web/dist)
#   make windows   cross-build the Windows programs into build-windows/bin (they run under Wine)
#   make windows-zip  the same with the data set in one zip (build-windows/nibblot2-windows.zip)
#   make windows-dist  the zip and the installer (build-windows/nibblot2-VERSION-setup.exe)
# Playing, installing and packaging need only the player's set-up: no test tool is installed
# and no test is built.

SANITIZE ?=
comma := ,
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),)
BUILD ?= build
else
BUILD ?= build-$(subst $(comma),-,$(SANITIZE))
endif
DATA := $(BUILD)/data
FUZZ_SECONDS ?= 300
PREFIX ?= /usr/local
DESTDIR ?=
# What is installed is built apart from the developer's build: optimised, hardened, stripped.
INSTALL_BUILD := build-install
PACKAGE_BUILD := build-package

# CMake's own progress lines are the build output; the sub-makes' directory lines are noise.
MAKEFLAGS += --no-print-directory

.PHONY: all setup configure build build-play play edit test bench fuzz clean install uninstall \
        package web-build web web-dist windows windows-zip windows-dist

# Which Debian packages a target needs: playing (and installing) needs only the compiler, the
# libraries and the fonts, the web page emscripten and node besides; the tests need the rest.
SETUP := test
play edit build-play install: SETUP := play
package: SETUP := package
web-build web web-dist: SETUP := web
windows windows-zip windows-dist: SETUP := windows

# Warnings stop a developer's build and CI's, not a player's: a make play or make edit that sets
# up a new build folder turns -Werror and the tests off, so that a newer compiler's new warnings
# cannot stop the game and no test framework is needed. A folder already set up keeps its
# choice, so that alternating make play and make test rebuilds nothing; make test, make build
# and the rest set both on.
CONFIG := -DNIB_WERROR=ON -DNIB_TESTS=ON
play edit build-play web-build web web-dist windows windows-zip windows-dist: CONFIG := $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DNIB_WERROR=OFF -DNIB_TESTS=OFF)

all: build

setup:
	@bash tools/setup-deps.sh $(SETUP)

# Quiet unless it fails: then its whole output is shown.
configure: setup
	@out=$$(cmake -S . -B $(BUILD) -DNIB_SANITIZE=$(SANITIZE) $(CONFIG) 2>&1) || { echo "$$out" >&2; exit 1; }

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# One target, so that one parallel build makes everything playing needs.
build-play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target playable

play: build-play
	@cd $(DATA) && ../nibblotgame

edit: build-play
	@cd $(DATA) && ../leveledit

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	bash bench/run.sh $(BUILD)

fuzz: build
	bash tests/fuzz/run.sh $(BUILD) $(FUZZ_SECONDS)

# Only what is installed, without -Werror, with the hardening flags; installed stripped (the
# programs with their debug info stay in $(INSTALL_BUILD)). The folder's install_manifest.txt
# is what make uninstall removes.
install: setup
	@out=$$(cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIB_TESTS=OFF \
	  -DNIB_WERROR=OFF -DNIB_SANITIZE= -DNIB_HARDENED=ON -DCMAKE_INSTALL_PREFIX="$(PREFIX)" 2>&1) || \
	  { echo "$$out" >&2; exit 1; }
	@cmake --build $(INSTALL_BUILD) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --strip

uninstall:
	@cmake -DMANIFEST=$(INSTALL_BUILD)/install_manifest.txt -DDESTDIR="$(DESTDIR)" -P cmake/uninstall.cmake

package: setup
	@bash tools/make-package.sh . $(PACKAGE_BUILD) $(JOBS)

# The page is built by emscripten into a folder of its own, on the native build's data set.
WEB_BUILD ?= $(BUILD)-web
web-build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target dataset vga_font install_files
	@bash tools/web/build.sh $(BUILD) $(WEB_BUILD) $(JOBS)

web: web-build
	@node web/serve.mjs $(WEB_BUILD)/page

web-dist: web-build
	@rm -rf $(WEB_BUILD)/dist && cp -r $(WEB_BUILD)/page $(WEB_BUILD)/dist
	@echo "The page's static files: $(WEB_BUILD)/dist. Serve the folder over HTTP (python3 -m http.server -d $(WEB_BUILD)/dist, or any web server) and open nibblot.html or leveledit.html there: opened from disk, a browser will not load it."

# The Windows programs are cross-built by mingw-w64 into a folder of their own, statically linked
# (SDL2, AdPlug and libbinio built from Debian's sources), on the native build's data set and font.
WINDOWS_BUILD ?= $(BUILD)-windows
windows: configure
	@cmake --build $(BUILD) -j $(JOBS) --target dataset vga_font
	@bash tools/windows/build.sh $(BUILD) $(WINDOWS_BUILD) $(JOBS)
	@echo "The Windows programs: $(WINDOWS_BUILD)/bin (nibblotgame.exe, leveledit.exe), with the data set in $(BUILD)/data"

windows-zip: windows
	@bash tools/windows/make-zip.sh $(BUILD) $(WINDOWS_BUILD)

windows-dist: windows
	@bash tools/windows/make-installer.sh $(BUILD) $(WINDOWS_BUILD)
	@echo "The portable zip: $(WINDOWS_BUILD)/nibblot2-windows.zip"

clean:
	rm -rf build build-*
