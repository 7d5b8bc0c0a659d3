# Front door of the build. CMake does the work; these targets also install what is missing.
#   make play   set up, build, start the game      make test   set up, build, run every test
#   make edit   start the editor                   make bench  print the performance figures
#   make fuzz   run every fuzz target longer (FUZZ_SECONDS each, 300 by default)
#   make test SANITIZE=address,undefined   or   make test SANITIZE=thread
#   make install   install under PREFIX (/usr/local), into DESTDIR when given
#   make package   build the Debian package into build/package
#   make web       build the web page and serve it on a loopback address
#   make web-dist  build the web page into a folder of static files (build-web/dist)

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
# What playing needs: the two programs and the data set (with the tool that makes it).
PLAY_TARGETS := nibblotgame leveledit make_dataset dataset

# CMake's own progress lines are the build output; the sub-makes' directory lines are noise.
MAKEFLAGS += --no-print-directory

.PHONY: all setup configure build build-play play edit test bench fuzz clean install package \
        web-build web web-dist

# Warnings stop a developer's build and CI's, not a player's: a make play or make edit that sets
# up a new build folder turns -Werror off, so that a newer compiler's new warnings cannot stop the
# game. A folder already set up keeps its choice, so that alternating make play and make test
# rebuilds nothing; make test, make build and the rest set -Werror on.
WERROR := -DNIB_WERROR=ON
play edit: WERROR := $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DNIB_WERROR=OFF)

all: build

setup:
	@bash tools/setup-deps.sh

# Quiet unless it fails: then its whole output is shown.
configure: setup
	@out=$$(cmake -S . -B $(BUILD) -DNIB_SANITIZE=$(SANITIZE) $(WERROR) 2>&1) || { echo "$$out" >&2; exit 1; }

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PLAY_TARGETS)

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

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake

# The page is built by emscripten into a folder of its own, on the native build's data set.
WEB_BUILD ?= $(BUILD)-web
web-build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target dataset vga_font
	@bash tools/web/build.sh $(BUILD) $(WEB_BUILD) $(JOBS)

web: web-build
	@node web/serve.mjs $(WEB_BUILD)/page

web-dist: web-build
	@rm -rf $(WEB_BUILD)/dist && cp -r $(WEB_BUILD)/page $(WEB_BUILD)/dist
	@echo "The page's static files: $(WEB_BUILD)/dist (open nibblot.html or leveledit.html)"

clean:
	rm -rf build build-*
