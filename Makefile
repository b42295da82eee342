# The two commands of a fresh machine: `make run` and `make test`.

PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 4)
ARGS ?=

# CI builds with warnings as errors.
ifeq ($(CI),true)
CONFIGURE_FLAGS += -DTOVRIN_WERROR=ON
endif

.PHONY: run test bench build configure deps clean

run: build
	$(BUILD_DIR)/apps/tovrin-desktop/tovrin-desktop $(ARGS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) --target run-benchmarks

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: deps
	cmake --preset $(PRESET) $(CONFIGURE_FLAGS)

deps:
	scripts/install-deps

clean:
	rm -rf build
