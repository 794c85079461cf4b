#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each of them for SECONDS (default 60), side by side:
#   routes     every route, direction and escape option: no crash, leak or
#              sanitizer report, and the promises every route keeps
#   roundtrip  the codecs' round trips
#   linear     every route on large inputs: time grows with the input
#   split      every streaming route fed in pieces: what the whole text gives
# Each target's corpus grows in build-fuzz/corpus/TARGET from the seeds in
# fuzz/corpus/TARGET. An input that fails (crash, leak, sanitizer report,
# broken property, timeout, slow unit) is copied to fuzz/regressions/TARGET,
# which ./test.sh replays; keep it there once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")"
seconds="${1:-60}"
case "$seconds" in
'' | *[!0-9]*)
    echo "usage: $0 [SECONDS]" >&2
    exit 2
    ;;
esac

./scripts/setup.sh
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
    break
done

targets=(routes roundtrip linear split)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

out=build-fuzz
for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
    rm -f "$out/artifacts/$t"/*
    "$out/bin/fuzz_$t" -max_total_time="$seconds" -timeout=20 -report_slow_units=5 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/" \
        "$out/corpus/$t" "fuzz/corpus/$t" >"$out/fuzz-$t.log" 2>&1 &
done
wait || true

found=0
for t in "${targets[@]}"; do
    log="$out/fuzz-$t.log"
    stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
    finds=0
    for f in "$out/artifacts/$t"/*; do
        [ -f "$f" ] || continue
        cp "$f" "fuzz/regressions/$t/"
        echo "fuzz_$t: found $(basename "$f") (kept in fuzz/regressions/$t)"
        finds=$((finds + 1))
    done
    printf 'fuzz_%s: %s s, %s runs, %s execs/s, %s new inputs, %s MB peak, %d found (log %s)\n' \
        "$t" "$seconds" "$(stat number_of_executed_units)" "$(stat average_exec_per_sec)" \
        "$(stat new_units_added)" "$(stat peak_rss_mb)" "$finds" "$log"
    [ "$finds" -eq 0 ] || found=1
done
if [ "$found" -ne 0 ]; then
    grep -h -A12 -E '^(==[0-9]+==ERROR|property broken|.*runtime error|ALARM|SUMMARY)' \
        "$out"/fuzz-*.log | head -60
fi
exit "$found"
