# make run   installs what is missing, builds and starts the application
#            (with no display: serves the editor as a plain web page on 127.0.0.1)
# make test  installs what is missing, builds and runs every test
.PHONY: all setup ui native build run test install clean

NATIVE_BUILD := build/native

all: build

setup:
	@bash scripts/setup.sh

ui: setup
	npx vite build --logLevel warn

native: ui
	@[ -f $(NATIVE_BUILD)/build.ninja ] || cmake -S . -B $(NATIVE_BUILD) -G Ninja
	cmake --build $(NATIVE_BUILD)

build: native

run: build
	@bash scripts/run.sh

test: build
	@bash scripts/test.sh

install: build
	cmake --install $(NATIVE_BUILD)

clean:
	rm -rf build
