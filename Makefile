# Two commands set everything up on a fresh Debian machine:
#   make demo   installs missing packages, builds, runs the demo scenario
#   make test   the same build, then every test suite
.PHONY: deps build demo test package asan bench bench-check fuzz memcheck windows windows-test lint clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

demo: build
	rm -rf build/demo && mkdir -p build/demo
	./build/default/bin/simhost run scenarios/demo.json --frames build/demo/frames --every 5 \
	  --contact-sheet build/demo/contact_sheet.png --draw-log build/demo/draw.jsonl --console-log build/demo/console.log \
	  --video build/demo/demo.mp4 --timeline build/demo/timeline.png

# Every suite at the machine's full core count, as a newcomer's first run meets them.
test: build
	ctest --preset default -j "$$(nproc)"
	@if command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
	  $(MAKE) --no-print-directory windows-test; \
	else echo "wine or mingw-w64 missing: Windows suites skipped (make windows installs them)"; fi

# build/default/simhost_<version>_amd64.deb: simhost, Padwatch and the plugin SDK under /usr.
package: build
	cd build/default && cpack -G DEB

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: build
	./build/default/bin/padwatch_bench --benchmark_enable_random_interleaving=true \
	  --benchmark_repetitions=12 --benchmark_report_aggregates_only=true --benchmark_min_time=0.1
	./build/default/bin/process_bench --benchmark_enable_random_interleaving=true \
	  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true --benchmark_min_time=0.5
	./build/default/bin/testing_bench --benchmark_enable_random_interleaving=true \
	  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true --benchmark_min_time=0.5

# The figures that guard what a call into a plugin costs, run briefly: fails when one is past 1.5
# times its target (bench/README.md has the targets and today's figures).
bench-check: build
	python3 bench/check_figures.py ./build/default/bin/padwatch_bench

# The module lifecycle suites under valgrind's memcheck.
memcheck: build
	valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
	  --suppressions=tests/valgrind.supp ./build/default/bin/loader_test
	valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
	  --suppressions=tests/valgrind.supp ./build/default/bin/plugin_lifecycle_test

# A short libFuzzer run of every target (FUZZ_SECONDS each, FUZZ_JOBS at a time: a fuzzer uses one
# core), seeded from tests/fuzz/corpus; only the fuzz targets and what they link are built.
FUZZ_SECONDS ?= 10
FUZZ_JOBS ?= 2
# Every tests/fuzz/fuzz_*.cpp is a target (tests/fuzz/CMakeLists.txt says what each links).
FUZZ_TARGETS = $(basename $(notdir $(wildcard tests/fuzz/fuzz_*.cpp)))
fuzz:
	@scripts/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz --target $(FUZZ_TARGETS)
	@rm -rf build/fuzz/crashes && mkdir -p build/fuzz/crashes build/fuzz/logs
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_JOBS) -I{} sh -c '\
	  mkdir -p build/fuzz/corpus/{}; \
	  ./build/fuzz/bin/{} -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/{}- \
	    build/fuzz/corpus/{} tests/fuzz/corpus/{} >build/fuzz/logs/{}.log 2>&1; \
	  echo "== {} ($(FUZZ_SECONDS) s): $$(grep -E "stat::number_of_executed_units|ERROR|SUMMARY|artifact" build/fuzz/logs/{}.log | tr "\n" " ")"'
	@test -z "$$(ls build/fuzz/crashes)" || { echo "fuzzing found a crash: build/fuzz/crashes (logs in build/fuzz/logs)" >&2; exit 1; }

# Padwatch.dll, the SDK DLL, simhost.exe and every suite, cross-built with mingw-w64 and run under Wine.
windows:
	@scripts/install-deps.sh windows
	$(MAKE) --no-print-directory windows-test

windows-test:
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows

# The tree as .clang-format wants it (clang-format in check mode, nothing changed).
lint:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
	@echo "lint: every C++ file formatted"

clean:
	rm -rf build
