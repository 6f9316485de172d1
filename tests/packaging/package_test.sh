#!/usr/bin/env bash
# Installs the built tree into a temporary folder (DESTDIR), checks what landed where,
# validates the desktop entry and the AppStream file, starts the installed program under
# Xvfb and checks that it finds its workouts and that its window carries the desktop
# entry's class. Then builds the Debian package from the same tree and reads its control
# fields and file list (it is never installed here).
set -euo pipefail
build=$1 close_tool=$2 font_dir=$3 source_workouts=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../smoke/xvfb.sh"

work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$work"; true; }
trap cleanup EXIT
mkdir -p "$out"

fail() { echo "FAIL: $*"; exit 1; }

# --- Staged install -----------------------------------------------------------------------
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
prefix="$stage/usr"

expected_files=(
  bin/torvel
  share/applications/torvel.desktop
  share/icons/hicolor/scalable/apps/torvel.svg
  share/icons/hicolor/256x256/apps/torvel.png
  share/metainfo/torvel.metainfo.xml
  share/doc/torvel/README.md
)
# The font licence ships whenever the fonts were embedded.
if [ -s "$font_dir/Barlow_500Medium.ttf" ] || [ -s "$font_dir/Barlow_900Black.ttf" ]; then
  expected_files+=(share/doc/torvel/Barlow-OFL.txt)
fi
for f in "${expected_files[@]}"; do
  [ -s "$prefix/$f" ] || fail "missing $f in the installed tree"
done
[ -x "$prefix/bin/torvel" ] || fail "bin/torvel is not executable"
grep -q "SIL Open Font License" "$prefix/share/doc/torvel/Barlow-OFL.txt" 2>/dev/null ||
  [ ! -e "$prefix/share/doc/torvel/Barlow-OFL.txt" ] || fail "Barlow-OFL.txt is not the OFL"
size=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/torvel.png")
[ "$size" = 256x256 ] || fail "the PNG icon is $size"

# Every workout the sources ship, and nothing else.
diff <(cd "$source_workouts" && ls -- *.zwo) <(cd "$prefix/share/torvel/workouts" && ls) ||
  fail "share/torvel/workouts differs from the shipped workouts"
workouts=$(cd "$source_workouts" && ls -- *.zwo | wc -l)
# Every route the sources ship, beside them.
source_routes="$source_workouts/../routes"
diff <(cd "$source_routes" && ls -- *.gpx) <(cd "$prefix/share/torvel/routes" && ls) ||
  fail "share/torvel/routes differs from the shipped routes"
# Everything sits under the prefix, in the folders above or the workouts and routes folders.
unexpected=$(cd "$stage" && find . -type f | sed 's|^\./usr/||' | sort |
  grep -v -x -F "$(printf '%s\n' "${expected_files[@]}")" |
  grep -v -E '^share/torvel/workouts/[^/]+\.zwo$' |
  grep -v -E '^share/torvel/routes/[^/]+\.gpx$' || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

# --- Desktop entry and AppStream file ---------------------------------------------------------
desktop="$prefix/share/applications/torvel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = Torvel ] || fail "Name=$(entry Name)"
[ -n "$(entry Comment)" ] || fail "no Comment"
[ "$(entry Exec)" = torvel ] || fail "Exec=$(entry Exec)"
[ "$(entry Icon)" = torvel ] || fail "Icon=$(entry Icon)"
[ "$(entry Categories)" = "Sports;Utility;" ] || fail "Categories=$(entry Categories)"
wm_class=$(entry StartupWMClass)
[ -n "$wm_class" ] || fail "no StartupWMClass"

metainfo="$prefix/share/metainfo/torvel.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '<description>' "$metainfo" || fail "the AppStream file has no description"
grep -q '<content_rating type="oars-' "$metainfo" || fail "the AppStream file has no content rating"
grep -q '<launchable type="desktop-id">torvel.desktop</launchable>' "$metainfo" ||
  fail "the AppStream file does not launch torvel.desktop"

# --- The installed program ----------------------------------------------------------------
# A file that cannot be parsed in the shared workouts folder is reported by its path: proof
# that the program read that folder, whatever other folders a development build also reads.
probe="$prefix/share/torvel/workouts/zz-install-probe.zwo"
echo '<workout_file><name>unclosed' >"$probe"
home="$work/home"
mkdir -p "$home"
start_xvfb
log="$out/installed-run.log"
# Started from the empty home, so no ./workouts of the caller is read. The update check goes
# to a loopback port nobody listens on. Leak checks under the sanitizers stay with the unit
# tests (the X11/OpenGL stack keeps a few allocations at exit).
(cd "$home" &&
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  HOME="$home" XDG_CONFIG_HOME= TORVEL_BLE=sim \
  TORVEL_UPDATE_URL="http://127.0.0.1:9/release/manifest.json" \
  exec "$prefix/bin/torvel") >"$log" 2>&1 &
pid=$!
info=$(wait_for_window Torvel) || { cat "$log"; fail "no window titled Torvel"; }
window_id=$(awk '/Window id:/ {print $4}' <<<"$info")
# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$window_id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "$class" = "$wm_class" ] || fail "window class '$class', desktop entry says '$wm_class'"
for _ in $(seq 1 50); do grep -q "Workout library:" "$log" && break; sleep 0.1; done
"$close_tool" Torvel
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after the close request"
wait "$pid" && status=0 || status=$?
pid=""
[ "$status" = 0 ] || { cat "$log"; fail "exit status $status"; }
# The shipped files and the built-in ramp test.
grep -q -F "Workout library: $((workouts + 1)) workouts" "$log" ||
  { cat "$log"; fail "expected 'Workout library: $((workouts + 1)) workouts'"; }
grep -q -F "Skipping $probe: XML parse error" "$log" ||
  { cat "$log"; fail "the installed workouts folder was not read"; }
rm "$probe"

# --- Debian package -------------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb="$work/deb/torvel_0.1.3_${arch}.deb"
[ -f "$deb" ] || { ls "$work/deb"; fail "no torvel_0.1.3_${arch}.deb"; }
dpkg-deb -I "$deb" >"$out/control.txt"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = torvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = 0.1.3 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
maintainer_form='^[^<]+ <[^@>]+@[^>]+>$'
[[ "$(field Maintainer)" =~ $maintainer_form ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Recommends)" = "bluez, avahi-daemon" ] || fail "Recommends: $(field Recommends)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# Whether Depends names one of these packages (a library package may be named by a virtual
# package it provides, as libspdlog1.10 is by libspdlog1.10-fmt9).
depends_on_one_of() {
  local name
  for name in "$@"; do
    grep -q -E "(^|, )${name//+/\\+}( |,|$)" <<<"$depends" && return 0
  done
  return 1
}
depends_on_one_of xdg-utils || fail "Depends lacks xdg-utils: $depends"
depends_on_one_of fonts-dejavu-core || fail "Depends lacks fonts-dejavu-core: $depends"
# Every library the program links, by the Debian package that holds it.
libraries=0
while read -r soname path; do
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null ||
    dpkg -S "${path#/usr}" 2>/dev/null) || fail "no Debian package holds $soname ($path)"
  owner=${owner%%:*}
  provides=$(dpkg-query -W -f='${Provides}' "$owner" | sed 's/ *([^)]*)//g; s/,/ /g')
  # shellcheck disable=SC2086
  depends_on_one_of "$owner" $provides || fail "Depends lacks $owner (for $soname): $depends"
  libraries=$((libraries + 1))
done < <(
  for soname in $(readelf -d "$prefix/bin/torvel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    ldd "$prefix/bin/torvel" | awk -v s="$soname" '$1 == s && $3 ~ /^\// {print s, $3}'
  done)
[ "$libraries" -gt 0 ] || fail "found none of the program's libraries"

# The package holds what the staged install holds, under /usr.
dpkg-deb -c "$deb" >"$out/contents.txt"
diff <(awk '$1 !~ /^d/ {print $6}' "$out/contents.txt" | sed 's|^\./||' | sort) \
  <(cd "$stage" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the package's files differ from the installed tree"
grep -q -E '^-rwxr-xr-x .* \./usr/bin/torvel$' "$out/contents.txt" ||
  fail "usr/bin/torvel is not an executable in the package"

echo "package_test: installed layout, desktop entry, AppStream file, window class '$class'," \
  "$workouts workouts from the shared folder, $(basename "$deb") (Depends: $depends)"
