#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages, then npm packages.
# Safe to run again: it only installs what is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake g++ ninja-build pkg-config make libwebkit2gtk-4.1-dev nlohmann-json3-dev libsecret-1-dev
  libcurl4-openssl-dev libsodium-dev libarchive-dev libbrotli-dev libfontconfig-dev libgtest-dev libgmock-dev
  # run and test: a virtual display, a session bus with a keyring, the WebDriver for the window,
  # key presses, screenshots, the browser for the plain web page, zip checks, XML and PDF checks,
  # fonts and fontconfig's own tools for the interface font's checks;
  # for the updater's tests a loopback HTTPS server with its own test authority and the minisign tool
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools webkit2gtk-driver xdotool imagemagick
  chromium unzip ca-certificates libxml2-utils poppler-utils qpdf python3 openssl minisign fonts-dejavu-core
  fontconfig
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing system packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages, from the lock file, whenever it changed since the last install.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "Installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
fi
