# The two set-up commands: `make run` and `make test`. Both install what a
# fresh Debian 12 machine lacks (scripts/install-deps.sh, as root), configure
# and build.

BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run screenshots bench package clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD)

# Two tests at a time; those that must run alone say so (RUN_SERIAL).
test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j2

run: build
	exec $(BUILD)/Sources/Kolvar/kolvar

# Pictures of every window, light and dark, in screenshots/: the app's views
# over a store seeded in a temporary XDG_DATA_HOME, rendered under Xvfb.
screenshots: build
	@mkdir -p screenshots
	@tmp=$$(mktemp -d) && mkdir -m 700 $$tmp/run && \
	  XDG_DATA_HOME=$$tmp/data XDG_CONFIG_HOME=$$tmp/config XDG_RUNTIME_DIR=$$tmp/run \
	  xvfb-run -a -s "-screen 0 1600x2000x24" \
	    $(BUILD)/Sources/Kolvar/App/kolvar-screenshots screenshots; \
	  status=$$?; rm -rf $$tmp; exit $$status

bench: build
	@./scripts/install-deps.sh --bench
	bench/run.sh $(BUILD) $(SECTIONS)

# A Debian package of this build in $(BUILD)/: stripped binaries, man pages,
# completions, the systemd user unit, the desktop entry and icons.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
