#!/usr/bin/env bash
# Installs what Torvel needs to build (with "package", to build its Debian package; with
# "test", to run its tests) on Debian 12, then fetches the Barlow UI fonts into .cache/fonts.
# Safe to run again: it installs only what is missing.
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)

build_pkgs=(
  cmake ninja-build g++ pkg-config
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libx11-dev libxrandr-dev fonts-dejavu-core
  libsdbus-c++-dev libsystemd-dev libspdlog-dev nlohmann-json3-dev
  libexpat1-dev libcurl4-openssl-dev libavahi-client-dev libboost-dev libsecret-1-dev
  libqrencode-dev libpulse-dev xdg-utils
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format lld
  xvfb x11-utils xdotool imagemagick
  dbus gnome-keyring python3 python3-dbusmock python3-websockets openssl
  avahi-daemon avahi-utils iproute2
  desktop-file-utils appstream
  chromium zbar-tools
  pulseaudio pulseaudio-utils
)
# CPack's Debian generator: dpkg-shlibdeps and file.
package_pkgs=(dpkg-dev file)

pkgs=("${build_pkgs[@]}")
[ "$mode" = package ] && pkgs+=("${package_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}" "${package_pkgs[@]}")

missing=()
# npm fetches the fonts; a machine with its own Node.js install keeps it.
command -v npm >/dev/null 2>&1 || missing+=(npm)
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "torvel setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Barlow (SIL OFL) from the npm registry; the build embeds it when present and falls back
# to the toolkit's default font when not.
fonts="$root/.cache/fonts"
font_pkg="@expo-google-fonts/barlow@0.4.1"
if [ ! -s "$fonts/Barlow_500Medium.ttf" ] || [ ! -s "$fonts/Barlow_900Black.ttf" ]; then
  tmp=$(mktemp -d)
  if (cd "$tmp" && npm pack --silent "$font_pkg" >/dev/null 2>&1); then
    mkdir -p "$fonts"
    tar -xzf "$tmp"/*.tgz -C "$tmp"
    cp "$tmp/package/500Medium/Barlow_500Medium.ttf" "$tmp/package/900Black/Barlow_900Black.ttf" \
       "$tmp/package/LICENSE_FONT" "$fonts/"
    echo "torvel setup: Barlow fonts in $fonts"
  else
    echo "torvel setup: could not fetch $font_pkg; building with the default font" >&2
  fi
  rm -rf "$tmp"
fi

# The FIT SDK's JavaScript decoder (test only): the tests decode our ride files with it.
if [ "$mode" = test ]; then
  fitsdk="$root/.cache/fitsdk"
  fitsdk_pkg="@garmin/fitsdk@21.222.0"
  if [ ! -s "$fitsdk/package/src/index.js" ]; then
    tmp=$(mktemp -d)
    if (cd "$tmp" && npm pack --silent "$fitsdk_pkg" >/dev/null 2>&1); then
      rm -rf "$fitsdk" && mkdir -p "$fitsdk"
      tar -xzf "$tmp"/*.tgz -C "$fitsdk"
      echo "torvel setup: FIT SDK decoder in $fitsdk"
    else
      echo "torvel setup: could not fetch $fitsdk_pkg; the ride file tests will fail" >&2
    fi
    rm -rf "$tmp"
  fi
fi

# puppeteer-core (test only) drives Debian's chromium against the companion page. The 24.x
# line still runs on Debian 12's Node.js 18/20 and speaks to current Chromium.
if [ "$mode" = test ]; then
  pptr="$root/.cache/puppeteer"
  pptr_pkg="puppeteer-core@24.43.1"
  if [ ! -s "$pptr/node_modules/puppeteer-core/package.json" ] ||
     ! grep -q '"version": "24.43.1"' "$pptr/node_modules/puppeteer-core/package.json"; then
    mkdir -p "$pptr"
    [ -s "$pptr/package.json" ] || echo '{"private":true}' >"$pptr/package.json"
    if (cd "$pptr" && npm install --silent --no-audit --no-fund "$pptr_pkg" >/dev/null 2>&1); then
      echo "torvel setup: puppeteer-core in $pptr"
    else
      echo "torvel setup: could not fetch $pptr_pkg; the companion page browser test will fail" >&2
    fi
  fi
fi
