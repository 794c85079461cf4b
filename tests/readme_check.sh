#!/usr/bin/env bash
# Holds the README to the program: every row of its format examples table is
# run through vorlix-cli (both ways where the row says so), and every
# ```console block is run in an empty folder of its own, each "$ " line
# compared with the lines printed under it.
# usage: readme_check.sh README.md path/to/vorlix-cli
set -euo pipefail

readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cli=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The table's marks: ↵ a line break (CR LF), ⇥ a TAB, ␣ a space.
unmark() { sed -e 's/↵/\r\n/g' -e 's/⇥/\t/g' -e 's/␣/ /g' <<<"$1" | head -c -1; }
# The code spans of a table cell, one a line.
spans() { { grep -o '`[^`]*`' <<<"$1" || true; } | sed 's/^`//; s/`$//'; }

mapfile -t names < <("$cli" --list | cut -f1)
rows=0
while IFS= read -r line; do
    IFS='|' read -r _ format upper direction lower _ <<<"$line"
    name=$(spans "$format" | head -n 1)
    [[ " ${names[*]} " == *" $name "* ]] || continue # the header
    rows=$((rows + 1))
    up=$(spans "$upper" | head -n 1)
    low=$(spans "$lower" | head -n 1)
    unmark "$up" >"$work/upper"
    unmark "$low" >"$work/lower"
    if [ "$name" = compare ]; then
        verdict=$(spans "$lower" | sed -n 2p)
        got=$("$cli" compare "$work/upper" "$work/lower" || true)
        [ "$got" = "$verdict" ] || fail "compare: got '$got', README says '$verdict'"
        continue
    fi
    "$cli" "$name" "$work/upper" >"$work/got" || fail "$name: exit $?"
    cmp -s "$work/got" "$work/lower" ||
        fail "$name: decodes to $(od -An -c "$work/got" | tr -s ' \n' ' '), README says $(od -An -c "$work/lower" | tr -s ' \n' ' ')"
    # ↔ exactly for the formats that encode, → for the others.
    encodes=$("$cli" --help | sed -nE "s/^  $name .* encode: (yes|no)\$/\1/p")
    case $direction in *↔*) said=yes ;; *) said=no ;; esac
    [ "$said" = "$encodes" ] || fail "$name: the README's arrow says encode: $said, --help: $encodes"
    case $direction in
    *↔*)
        "$cli" "$name" --encode "$work/lower" >"$work/got" || fail "$name --encode: exit $?"
        cmp -s "$work/got" "$work/upper" ||
            fail "$name: encodes to $(od -An -c "$work/got" | tr -s ' \n' ' '), README says $(od -An -c "$work/upper" | tr -s ' \n' ' ')"
        ;;
    esac
done < <(sed -n '/^<!-- format examples -->$/,/^<!-- end -->$/p' "$readme" | grep '^|')
for name in "${names[@]}"; do
    sed -n '/^<!-- format examples -->$/,/^<!-- end -->$/p' "$readme" | grep -qF "(\`$name\`)" ||
        fail "no example for $name"
done

# The console blocks: "$ command" lines and the output printed under each.
blocks=0
awk -v dir="$work" '
    /^```console$/ { inblock = 1; n++; file = dir "/block" n; printf "" > file; next }
    /^```$/ { inblock = 0; next }
    inblock { print >> file }
' "$readme"
for block in "$work"/block*; do
    [ -e "$block" ] || continue
    blocks=$((blocks + 1))
    rm -rf "$work/run" && mkdir "$work/run"
    command="" expected=""
    run_command() {
        [ -n "$command" ] || return 0
        local got
        # As a terminal shows it: a CR LF ends a line like a LF.
        got=$(cd "$work/run" && PATH="$(dirname "$cli"):$PATH" bash -c "$command" 2>&1 | tr -d '\r' || true)
        [ "$got" = "$expected" ] || fail "README: \$ $command
  printed: $got
  README:  $expected"
    }
    while IFS= read -r line; do
        if [[ $line == '$ '* ]]; then
            run_command
            command=${line#\$ } expected=""
        else
            expected+=${expected:+$'\n'}$line
        fi
    done <"$block"
    run_command
done
[ "$blocks" -ge 1 ] || fail "no console block in the README"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "README: $rows format examples, $blocks console blocks: ok"
