# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build unit e2e asan tsan fuzz bench

run: deps build
	./$(BUILD)/native/client/quenlix

test: deps build unit e2e asan tsan fuzz

deps:
	scripts/install-deps

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# A test that hangs fails after TEST_TIMEOUT seconds instead of holding the run.
unit:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e --timeout $(TEST_TIMEOUT)

e2e:
	ctest --test-dir $(BUILD) --output-on-failure -L e2e

# The unit and real-engine tests under ASan + UBSan + LeakSanitizer, the unit tests under
# ThreadSanitizer, each in a build of its own that makes only those tests.
asan:
	JOBS=$(JOBS) TEST_TIMEOUT=$(TEST_TIMEOUT) scripts/sanitize address

tsan:
	JOBS=$(JOBS) TEST_TIMEOUT=$(TEST_TIMEOUT) scripts/sanitize thread

# Every libFuzzer target for FUZZ_SECONDS each, in a clang build of its own.
fuzz:
	JOBS=$(JOBS) scripts/fuzz $(FUZZ_SECONDS)

FUZZ_SECONDS ?= 20
TEST_TIMEOUT ?= 300

bench: deps build
	cmake --build $(BUILD) --target benchmarks
