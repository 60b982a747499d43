# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build unit e2e bench

run: deps build
	./$(BUILD)/native/client/quenlix

test: deps build unit e2e

deps:
	scripts/install-deps

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

unit:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e

e2e:
	ctest --test-dir $(BUILD) --output-on-failure -L e2e

bench: deps build
	cmake --build $(BUILD) --target benchmarks
