# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# Where `make install` puts things; DESTDIR, when given, is put in front.
PREFIX ?= /usr/local

.PHONY: all deps configure build test demo install install-strip uninstall package dist portable clean bench fuzz fuzz-smoke test-asan test-tsan
# The version, kept in one place: the project() line of CMakeLists.txt.
VERSION := $(shell sed -n 's/^project(ombrel VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# The tests start python3 hundreds of times. A version manager's shim first on
# PATH can cost half a second a start; the system interpreter, which
# scripts/install-deps guarantees, starts in milliseconds.
TEST_PATH := /usr/bin:$(PATH)

test: build
	PATH="$(TEST_PATH)" ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Only the program: a first run reaches the wizard without building the tests.
demo: configure
	@cmake --build $(BUILD) -j$(JOBS) --target ombrel
	cd demo && exec ../$(BUILD)/ombrel

# The program, its manual page and changelog, then the install rules; nothing
# else is built. The installed program keeps its debugging symbols, as the GNU
# standards ask of `make install`; `make install-strip` strips them.
INSTALLED_TARGETS := ombrel manpage changelog

install: configure
	@cmake --build $(BUILD) -j$(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

install-strip: configure
	@cmake --build $(BUILD) -j$(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Removes what the last `make install` from this build folder installed; give
# it the same DESTDIR. The manifest lists the paths without DESTDIR; Ombrel's
# own folders (share/doc/ombrel, share/ombrel and those in them) go too,
# deepest first, when nothing else is left in them. (The manifest ends without
# a newline, hence the test for a last line that `read` reports as failed.)
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "$(BUILD)/install_manifest.txt: nothing installed from here"; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -r -d '\n' rm -f --
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | while read -r f || [ -n "$$f" ]; do \
	  d=$${f%/*}; while case $$d in */ombrel|*/ombrel/*) true;; *) false;; esac; do echo "$$d"; d=$${d%/*}; done; \
	done | sort -ru | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --

# $(BUILD)/ombrel_<version>_<arch>.deb
package: configure
	@cmake --build $(BUILD) -j$(JOBS) --target $(INSTALLED_TARGETS)
	cd $(BUILD) && cpack -G DEB

# ombrel-<version>.tar.gz in DISTDIR: the files git tracks, as the working
# tree has them. The Arch package (packaging/arch/PKGBUILD) builds from it.
DISTDIR ?= .
dist:
	@scripts/dist $(VERSION) $(DISTDIR)

# The portable program, in a build folder of its own: the C++ runtime and
# utf8proc linked in, the C library the system's. PORTABLE_BUILD holds
# ombrel-<version>-<machine>-linux, stripped, and its .sha256.
PORTABLE_BUILD ?= build-portable
PORTABLE := ombrel-$(VERSION)-$(shell uname -m)-linux
portable: deps
	@cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DOMBREL_PORTABLE=ON -DOMBREL_TESTS=OFF >/dev/null
	@cmake --build $(PORTABLE_BUILD) -j$(JOBS) --target ombrel
	cd $(PORTABLE_BUILD) && strip --strip-all --remove-section=.comment -o $(PORTABLE) ombrel && \
	  sha256sum $(PORTABLE) >$(PORTABLE).sha256
	@echo "$(PORTABLE_BUILD)/$(PORTABLE): $$(stat -c %s $(PORTABLE_BUILD)/$(PORTABLE)) bytes"

clean:
	rm -rf $(BUILD)

# Reliability runs. `make fuzz` runs each fuzz target for FUZZ_SECONDS;
# `make fuzz-smoke` replays the seed corpora and fuzzes each target briefly.
FUZZ_SECONDS ?= 60

fuzz:
	scripts/fuzz $(FUZZ_SECONDS)

fuzz-smoke:
	scripts/fuzz 10

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	@scripts/install-deps --sanitize
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOMBREL_SANITIZE=address,undefined >/dev/null
	@cmake --build build-asan -j$(JOBS)
	PATH="$(TEST_PATH)" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j$(JOBS)

# The runtime, job and backend tests, which use threads, under ThreadSanitizer.
# ThreadSanitizer defers asynchronous signals to its own safe points and, in
# about one run in twenty under load, never delivers a termination signal sent
# to the idle program (the handler is installed, the self-pipe stays empty; the
# plain build never misses one). The resize test loses its SIGWINCH the same
# way (6 runs in 45 with three at once; the plain build 0 in 45). Both check
# signal delivery, not threads, and run in the plain and AddressSanitizer suites.
TSAN_TESTS ?= ^(Runtime|Loop|Jobs|PreviewCache|LoadBackups|LoadProposals|MakePreview|BackupPreview|ProposalPreview|Process|Capture)\.
TSAN_EXCLUDE ?= ^Runtime\.(TerminationSignals|ResizeRedraws)
TSAN_TARGETS ?= tui_terminal_tests wizard_tests backend_tests
test-tsan:
	@scripts/install-deps --sanitize
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DOMBREL_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j$(JOBS) --target $(TSAN_TARGETS)
	PATH="$(TEST_PATH)" TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir build-tsan --output-on-failure -j$(JOBS) -R '$(TSAN_TESTS)' -E '$(TSAN_EXCLUDE)'

# Benchmarks: a Release build with the benchmark programs, then every figure,
# ratio and target (docs/performance.md). Installs dialog and whiptail to compare.
# The backend runs on the system interpreter, as on a fresh machine.
bench:
	@scripts/install-deps --bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DOMBREL_BENCH=ON >/dev/null
	@cmake --build build-bench -j$(JOBS) --target ombrel wizard_bench decode_bench
	PATH="$(TEST_PATH)" bench/run --build build-bench
