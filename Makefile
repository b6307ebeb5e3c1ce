# Two commands set everything up on a fresh Debian machine:
#   make demo   installs missing packages, builds, runs the demo scenario
#   make test   the same build, then every test suite
.PHONY: deps build demo test asan bench clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

demo: build
	rm -rf build/demo && mkdir -p build/demo
	./build/default/bin/simhost run scenarios/demo.json --frames build/demo/frames --every 5 \
	  --contact-sheet build/demo/contact_sheet.png --draw-log build/demo/draw.jsonl --console-log build/demo/console.log

test: build
	ctest --preset default

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: build
	./build/default/bin/padwatch_bench --benchmark_enable_random_interleaving=true \
	  --benchmark_repetitions=12 --benchmark_report_aggregates_only=true --benchmark_min_time=0.1

clean:
	rm -rf build
