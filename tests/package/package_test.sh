#!/usr/bin/env bash
# The Debian package as a person gets it: made with CPack from this build, unpacked into a
# temporary root (no root rights needed), and its programs run from there.
#   package_test.sh BUILD_DIR VERSION CPACK
set -euo pipefail
build="$1"
version="$2"
cpack="$3"

missing=()
for tool in dpkg dpkg-deb dpkg-shlibdeps file desktop-file-validate gzip; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ -d "$build/man" ] || missing+=("help2man (when CMake ran)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIPPED: the packaging tools are missing: ${missing[*]}; scripts/bootstrap installs" \
        "them (then run CMake again)."
    exit 77
fi

tmp="$(mktemp -d)"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- the package ---
if ! "$cpack" -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack could not make the package"
fi
deb="$tmp/out/veltrix-zvr100_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") (cpack made: $(ls "$tmp/out"))"
echo "made $(basename "$deb")"

dpkg-deb -c "$deb" >"$tmp/contents"
for path in \
    ./usr/bin/zvr100-cli ./usr/bin/zvr100-sim ./usr/bin/zvr100 \
    ./usr/libexec/veltrix-zvr100/zvr100 ./usr/libexec/veltrix-zvr100/EmbeddedProgramLoader \
    ./usr/share/applications/veltrix-zvr100.desktop \
    ./usr/share/icons/hicolor/scalable/apps/veltrix-zvr100.svg \
    ./usr/share/icons/hicolor/16x16/apps/veltrix-zvr100.png \
    ./usr/share/icons/hicolor/48x48/apps/veltrix-zvr100.png \
    ./usr/share/icons/hicolor/256x256/apps/veltrix-zvr100.png \
    ./usr/share/man/man1/zvr100-cli.1.gz ./usr/share/man/man1/zvr100-sim.1.gz; do
    grep -qE " ${path//./\\.}( |$)" "$tmp/contents" || fail "the package lacks $path"
done

# Its dependencies come from the programs themselves (dpkg-shlibdeps), not from a list.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6charts6 libc6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = veltrix-zvr100 ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "wrong package version"

# --- installed into a temporary root ---
root="$tmp/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/veltrix-zvr100.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
grep -qx "Exec=zvr100" "$root/usr/share/applications/veltrix-zvr100.desktop" ||
    fail "the desktop entry does not start zvr100"
grep -qx "Icon=veltrix-zvr100" "$root/usr/share/applications/veltrix-zvr100.desktop" ||
    fail "the desktop entry does not name the installed icon"
for page in zvr100-cli zvr100-sim; do
    gzip -dc "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH \"\?${page^^}" ||
        fail "$page.1.gz is no man page"
done

# No program of the build may be reached: only what the package holds.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export ZVR100_COMMON_APPDATA="$tmp/common" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$ZVR100_COMMON_APPDATA"
cd "$tmp"

out="$("$root/usr/bin/zvr100-cli" --version)" || fail "zvr100-cli --version failed"
echo "zvr100-cli --version: $out"
[[ "$out" == *"$version"* ]] || fail "zvr100-cli --version does not say $version"
# The link on the PATH reaches the window program in its own folder.
out="$("$root/usr/bin/zvr100" --version)" || fail "zvr100 --version failed"
[[ "$out" == *"$version"* ]] || fail "zvr100 --version does not say $version"
[ -x "$root/usr/libexec/veltrix-zvr100/EmbeddedProgramLoader" ] ||
    fail "the loader is not beside the program"

# The installed simulated unit, asked by the installed command line.
mkfifo "$tmp/sim.out"
"$root/usr/bin/zvr100-sim" >"$tmp/sim.out" 2>"$tmp/sim.err" &
sim_pid=$!
exec 3<"$tmp/sim.out"
read -r -t 30 -u 3 device || fail "zvr100-sim printed no device ($(cat "$tmp/sim.err"))"
echo "zvr100-sim: $device"
[ -e "$device" ] || fail "zvr100-sim's device $device does not exist"
value="$(ZVR100_PASSWORD=zvr "$root/usr/bin/zvr100-cli" --port "$device" --baud 4800 get cnf 11)" ||
    fail "zvr100-cli could not read from zvr100-sim"
echo "zvr100-cli get cnf 11: $value"
[ "$value" = 1200 ] || fail "zvr100-cli read $value from zvr100-sim, not its factory 1200"
echo "PASS"
