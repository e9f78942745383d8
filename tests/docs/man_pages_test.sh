#!/usr/bin/env bash
# The man pages (docs/man) against the programs themselves: every option and command a
# program's --help names must be on its page, and every page has the sections a person looks
# for. Run with the three programs:
#   man_pages_test.sh MAN_DIR ZVR100 ZVR100_CLI ZVR100_SIM
set -euo pipefail
man_dir="$1"
zvr100="$2"
cli="$3"
sim="$4"
export QT_QPA_PLATFORM=offscreen
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The page's text with roff's escaped hyphens made plain.
page_text() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man_dir/$1.1"
}

# The options a help text names: --long, and -x at the start of an option line.
options_of() {
    grep -oE '(^|[ ,])--[a-z][a-z0-9-]*|^ +-[a-zA-Z?]\b' | sed -E 's/^[ ,]+//' | sort -u
}

check_options() {
    local page="$1" what="$2" help="$3" text option
    text="$(page_text "$page")"
    while read -r option; do
        [ -n "$option" ] || continue
        [ "$option" = "-?" ] && continue # Qt's alias of -h, not worth a line of its own
        grep -qE -- "(^|[^a-z-])${option}([^a-z-]|$)" <<<"$text" ||
            fail "$page.1 does not mention $option (from $what)"
    done < <(options_of <<<"$help")
}

for page in zvr100 zvr100-cli zvr100-sim; do
    [ -f "$man_dir/$page.1" ] || { fail "no $page.1"; continue; }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
        "SEE ALSO"; do
        grep -qE "^\.SH \"?${section}\"?$" "$man_dir/$page.1" || fail "$page.1 has no $section"
    done
    if command -v groff >/dev/null 2>&1; then
        warnings="$(groff -man -Tutf8 -ww -z "$man_dir/$page.1" 2>&1 || true)"
        [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
    fi
done

check_options zvr100 "zvr100 --help" "$("$zvr100" --help)"
check_options zvr100-sim "zvr100-sim --help" "$("$sim" --help)"
check_options zvr100-cli "zvr100-cli --help" "$("$cli" --help)"

# Each command of zvr100-cli: its name under COMMANDS, and its own options.
commands="$("$cli" --help | sed -n '/^Commands:/,/^$/p' | grep -oE '^  [a-z][a-z-]*' || true)"
[ -n "$commands" ] || fail "zvr100-cli --help lists no commands"
for command in $commands; do
    grep -qE "^\.(B|BI|TP) ?\"?${command}( |\"|$)" "$man_dir/zvr100-cli.1" ||
        grep -qE "^\.BI ${command} " "$man_dir/zvr100-cli.1" ||
        fail "zvr100-cli.1 does not describe the command $command"
    check_options zvr100-cli "zvr100-cli $command --help" "$("$cli" "$command" --help)"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s) with the man pages" >&2
    exit 1
fi
echo "PASS"
