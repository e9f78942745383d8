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
[ -d "$build/man" ] || missing+=("gzip (when CMake ran)")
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
    ./usr/share/man/man1/zvr100.1.gz ./usr/share/man/man1/zvr100-cli.1.gz \
    ./usr/share/man/man1/zvr100-sim.1.gz \
    ./usr/share/doc/veltrix-zvr100/copyright ./usr/share/doc/veltrix-zvr100/changelog.gz \
    ./usr/share/metainfo/org.example.veltrix_zvr100.metainfo.xml \
    ./usr/share/doc/veltrix-zvr100/manual.md ./usr/share/doc/veltrix-zvr100/main-window.png; do
    grep -qE " ${path//./\\.}( |$)" "$tmp/contents" || fail "the package lacks $path"
done

# The maker's loader goes where the package never writes.
maker_dir=/usr/local/libexec/veltrix-zvr100
if grep -q " \.${maker_dir}" "$tmp/contents"; then
    fail "the package writes into $maker_dir, the maker's loader's place"
fi

# Its dependencies come from the programs themselves (dpkg-shlibdeps), not from a list.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6charts6 libc6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = veltrix-zvr100 ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "wrong package version"

# --- lintian, when it is there (Debian's own checks of a package) ---
if command -v lintian >/dev/null 2>&1; then
    lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
    cat "$tmp/lintian.log"
    if grep -qE '^[EW]: ' "$tmp/lintian.log"; then
        fail "lintian reports errors or warnings"
    fi
else
    echo "lintian is not installed: the package's Debian checks were not run"
fi

# --- installed with dpkg into a temporary root, around a maker's loader already there ---
# dpkg keeps its database in the root too, so the machine's own packages are not touched.
# Dependencies are the machine's business here, hence --force-depends.
sysroot="$tmp/sysroot"
mkdir -p "$sysroot/var/lib/dpkg/info" "$sysroot/var/lib/dpkg/updates" \
    "$sysroot/var/lib/dpkg/triggers" "$sysroot$maker_dir"
touch "$sysroot/var/lib/dpkg/status" "$sysroot/var/lib/dpkg/available"
marker="$sysroot$maker_dir/EmbeddedProgramLoader"
printf '#!/bin/sh\necho "the maker'"'"'s loader"\n' >"$marker"
chmod 755 "$marker"
marker_sum="$(sha256sum <"$marker")"
run_dpkg() {
    PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$sysroot" --force-not-root --force-depends "$@" \
        >>"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg $* failed"; }
}
marker_untouched() {
    [ -f "$marker" ] || fail "the maker's loader is gone after $1"
    [ "$(sha256sum <"$marker")" = "$marker_sum" ] || fail "the maker's loader changed after $1"
    [ -x "$marker" ] || fail "the maker's loader is no longer executable after $1"
}
run_dpkg -i "$deb"
[ -x "$sysroot/usr/libexec/veltrix-zvr100/EmbeddedProgramLoader" ] || fail "dpkg installed no stand-in"
marker_untouched "installing"
if dpkg --root="$sysroot" -S "$maker_dir/EmbeddedProgramLoader" >/dev/null 2>&1; then
    fail "the package claims the maker's loader"
fi
dpkg --root="$sysroot" -V veltrix-zvr100 >"$tmp/verify.log" 2>&1 || true
[ ! -s "$tmp/verify.log" ] || { cat "$tmp/verify.log" >&2; fail "dpkg -V finds changed files"; }
run_dpkg -i "$deb"
marker_untouched "reinstalling"
run_dpkg -r veltrix-zvr100
marker_untouched "removing"
[ ! -e "$sysroot/usr/bin/zvr100-cli" ] || fail "removing left zvr100-cli behind"
run_dpkg -i "$deb"
run_dpkg -P veltrix-zvr100
marker_untouched "purging"
echo "dpkg install, reinstall, remove and purge left the maker's loader alone"

# --- unpacked into a temporary root ---
root="$tmp/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/veltrix-zvr100.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
grep -qx "Exec=zvr100" "$root/usr/share/applications/veltrix-zvr100.desktop" ||
    fail "the desktop entry does not start zvr100"
grep -qx "Icon=veltrix-zvr100" "$root/usr/share/applications/veltrix-zvr100.desktop" ||
    fail "the desktop entry does not name the installed icon"
# The manual as the program shows it: every picture it shows is beside it.
doc="$root/usr/share/doc/veltrix-zvr100"
for picture in $(grep -oE '\([A-Za-z0-9_.-]+\.png\)' "$doc/manual.md" | tr -d '()' | sort -u); do
    [ -f "$doc/$picture" ] || fail "the manual shows $picture, which the package lacks"
done
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.veltrix_zvr100.metainfo.xml" ||
        fail "appstreamcli refuses the metainfo"
else
    echo "appstreamcli is not installed: the metainfo was not validated"
fi
for page in zvr100 zvr100-cli zvr100-sim; do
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
