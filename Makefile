# The two commands of the README: `make run` and `make test`.
.PHONY: deps build test asan asan-headless headless fuzz fuzz-run bench run data clean

# Plain `make` builds.
.DEFAULT_GOAL := build

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

deps:
	@bash scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

test: build
	@ctest --preset default -j $(JOBS)

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The whole program, deterministic, on the sample data set: the attract
# demo run as kestro-headless, showing its pace (the digests are dropped). The
# sanitizer build runs it once and fails on any report or leak.
headless: build
	@out=$$(build/default/tools/kestro-headless -v $(SAMPLE_DATA)) && echo "$$out" | tail -n 1

asan-headless: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  build/asan/tools/kestro-headless build/asan/data >/dev/null

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# Runs every harness for FUZZ_SECONDS, JOBS at a time, starting from its seed corpus.
fuzz-run: fuzz
	@JOBS=$(JOBS) bash scripts/run-fuzzers $(FUZZ_SECONDS)

bench: build
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The sample game folder, build/default/data, from the sources in data/
# (make run plays in a copy of it in play/).
data: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target sample_data

# The game in a folder holding its data: play/, or any folder given as
# DATA=... play/ lies outside build/, so that neither `make data` nor
# `make clean` touches what the player keeps there (settings, high scores and
# a game in progress, in Kestro.SCO), and no target deletes it. Each run
# refreshes the game's own files there from the sample data set the build
# makes (build/default/data), written beside and renamed into place, so that
# a copy of the game still running keeps reading whole files; a score file
# left in build/default/data by earlier versions is moved over once.
SAMPLE_DATA := build/default/data
PLAY_DIR := play
GAME_FILES := KESTRO.DAT Kestro.DAC
DATA ?= $(PLAY_DIR)
run: build
	@if [ "$(DATA)" = "$(PLAY_DIR)" ]; then \
	  mkdir -p "$(PLAY_DIR)" && \
	  for f in $(GAME_FILES); do \
	    cmp -s "$(SAMPLE_DATA)/$$f" "$(PLAY_DIR)/$$f" || \
	      { cp "$(SAMPLE_DATA)/$$f" "$(PLAY_DIR)/.$$f.new" && mv "$(PLAY_DIR)/.$$f.new" "$(PLAY_DIR)/$$f"; } || exit 1; \
	  done; \
	  if [ -f "$(SAMPLE_DATA)/Kestro.SCO" ] && [ ! -e "$(PLAY_DIR)/Kestro.SCO" ]; then \
	    mv "$(SAMPLE_DATA)/Kestro.SCO" "$(PLAY_DIR)/Kestro.SCO"; fi; \
	fi
	@if [ ! -d "$(DATA)" ]; then \
	  echo "make run: no data folder $(DATA): give one holding KESTRO.DAT with DATA=folder" >&2; exit 1; fi
	@cd "$(DATA)" && "$(CURDIR)/build/default/app/kestro"

clean:
	rm -rf build
