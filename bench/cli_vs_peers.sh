#!/usr/bin/env bash
# vorlix-cli beside the command-line tools people put next to it in scripts,
# on the same realistic text, as whole processes writing to /dev/null.
#
#   bench/cli_vs_peers.sh [--cli PATH] [--mb N] [--pairs N] [--routes-only]
#                         [--goals-only] [--stream-mb "N M ..."]
#                         [--same-output-as OTHER_CLI] [--keep DIR]
#
# Each row runs vorlix-cli and its peer in turn, alternating, --pairs times
# (at least 3), and prints the median wall time of each, the median of the
# per-pair ratios (vorlix-cli / peer) and the peak resident memory of each
# (GNU time's %M). Then the routes that stream are run once at each size of
# --stream-mb for their peak memory, which must not grow with the input
# (goal: at most 64 MiB). After that, every route and direction is run once
# for its peak memory, beside the bound 3 x (input + output) + 32 MiB of the
# routes that keep their whole text (--goals-only: only the rows of the
# goals, and no whole-text table). The goals, on 1 GiB (--mb 1024):
# base64 both ways and upper/lower no slower than their peers, md5 within
# 1.1 x md5sum, hex --encode and count at most half of xxd -p and wc.
# Data goes to a temporary folder under /tmp (or --keep DIR): about 5 x
# --mb of disk.
# --same-output-as runs every route with both binaries and stops at the first
# output that differs by a byte. --routes-only skips the peer table.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$here/build/bin/vorlix-cli"
mb=20
pairs=5
stream_mb=""
routes_only=0
goals_only=0
other=""
keep=""
while [ $# -gt 0 ]; do
    case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --mb) mb="$2"; shift 2 ;;
    --pairs) pairs="$2"; shift 2 ;;
    --stream-mb) stream_mb="$2"; shift 2 ;;
    --routes-only) routes_only=1; shift ;;
    --goals-only) goals_only=1; shift ;;
    --same-output-as) other="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ "$pairs" -ge 3 ] || { echo "--pairs must be at least 3" >&2; exit 2; }
[ -x "$cli" ] || { echo "no vorlix-cli at $cli (build it first)" >&2; exit 2; }
for tool in /usr/bin/time xxd perl; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: run scripts/setup.sh bench" >&2
        exit 2
    }
done

# Character-aware peers (rev, wc) read the text as UTF-8, as vorlix-cli does;
# sort compares bytes, the nearest to vorlix's ordinal order.
export LC_ALL=C.UTF-8

if [ -n "$keep" ]; then
    work="$keep"
    mkdir -p "$work"
else
    work="$(mktemp -d /tmp/vorlix-bench.XXXXXX)"
    trap 'rm -rf "$work"' EXIT
fi

# Realistic text: prose lines of words with accents, quotes, dashes, the odd
# emoji and TAB, paragraphs between blank lines, and repeated lines as logs
# and lists have them. Seeded, so every run reads the same bytes. Past 64 MB
# the first 64 MB are repeated: the generator is slow, the text the same kind.
make_text() { # MB file
    local size=$1 file=$2
    if [ "$size" -le 64 ]; then
        make_text_mb "$size" >"$file"
        return
    fi
    local block="$work/block64.txt"
    [ -s "$block" ] || make_text_mb 64 >"$block"
    : >"$file"
    for ((k = 0; k < (size + 63) / 64; ++k)); do cat "$block" >>"$file"; done
    # Cut at a line's end, so no character is cut in two.
    truncate -s $((size * 1000 * 1000)) "$file"
    local partial
    partial=$(tail -c 4096 "$file" | perl -0777 -ne 'print length($_) - rindex($_, "\n") - 1')
    truncate -s $(($(stat -c %s "$file") - partial)) "$file"
}

make_text_mb() {
    perl -CS -e '
        use strict; use warnings; use utf8;
        srand(20261222);
        my @w = qw(the of and to in is that for it as was with be by on not he this
            are or his from at which but have an they you were her she there one all
            we can their has been if more when will would who so no data file line
            text value string number time user system window pane format list error
            about after again below could every first great house large never other
            place right small sound spell still study think three under water where
            while world years before change follow letter mother answer should);
        # Words from other languages, now and then, as real text has them.
        my @u = qw(café naïve déjà Größe Straße über façade résumé señor jalapeño
            Ærø smörgåsbord crème brûlée garçon Zürich São Kraków Ελλάδα Москва
            東京 北京 서울 mañana fiancée);
        my @p = (",", ".", ";", ":", "!", "?", " \x{2014}", " \x{2013}", "\x{2026}");
        my $target = $ARGV[0] * 1000 * 1000;
        my ($size, @recent) = (0);
        binmode STDOUT, ":encoding(UTF-8)";
        while ($size < $target) {
            my $line;
            my $r = rand();
            if ($r < 0.05) {
                $line = "";
            } elsif ($r < 0.20 && @recent) {
                $line = $recent[int(rand(@recent))];
            } else {
                my $n = 1 + int(rand(14));
                my @l;
                for (1 .. $n) {
                    my $x = rand() < 0.04 ? $u[int(rand(@u))] : $w[int(rand(@w))];
                    $x = ucfirst($x) if rand() < 0.1;
                    $x = "\x{201C}$x\x{201D}" if rand() < 0.02;
                    $x .= $p[int(rand(@p))] if rand() < 0.12;
                    $x .= " \x{1F600}" if rand() < 0.002;
                    push @l, $x;
                }
                $line = join(rand() < 0.03 ? "\t" : " ", @l);
                push @recent, $line;
                shift @recent if @recent > 500;
            }
            $line .= "\n";
            utf8::encode(my $b = $line);
            $size += length($b);
            print $line;
        }' "$1"
}

text="$work/text.txt"
[ -s "$text" ] || make_text "$mb" "$text"
in_bytes() { stat -c %s "$1"; }

# Inputs of the decode directions: what their encoders write.
[ -s "$work/text.b64" ] || base64 <"$text" >"$work/text.b64"
[ -s "$work/text.hex" ] || xxd -p <"$text" >"$work/text.hex"

# One timed run: wall seconds and peak KiB, output to $2 (default /dev/null).
run_once() { # out-file input command...
    local out="$1" input="$2"
    shift 2
    local t0 t1 mem
    local rc=0
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/mem" "$@" <"$input" >"$out" 2>"$work/err" || rc=$?
    t1=$EPOCHREALTIME
    if [ "$rc" -gt "${allowed_rc:-0}" ]; then
        echo "failed ($rc): $* <$input" >&2
        cat "$work/err" >&2
        exit 1
    fi
    mem=$(tail -n 1 "$work/mem")
    echo "$(perl -e "printf '%.4f', $t1 - $t0") $mem"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -n 1; }

# row NAME INPUT "vorlix args" peer command...
row() {
    local name="$1" input="$2" args="$3"
    shift 3
    local vt=() pt=() vm=() pm=() ratios=() v p
    # One warm-up of each, so the page cache holds the input for both.
    run_once /dev/null "$input" "$cli" $args >/dev/null
    run_once /dev/null "$input" "$@" >/dev/null
    for ((k = 0; k < pairs; ++k)); do
        if ((k % 2 == 0)); then
            v=$(run_once /dev/null "$input" "$cli" $args)
            p=$(run_once /dev/null "$input" "$@")
        else
            p=$(run_once /dev/null "$input" "$@")
            v=$(run_once /dev/null "$input" "$cli" $args)
        fi
        vt+=("${v% *}") vm+=("${v#* }") pt+=("${p% *}") pm+=("${p#* }")
        ratios+=("$(perl -e "printf '%.3f', ${v% *} / ${p% *}")")
    done
    local vmed pmed rmed vmax pmax
    vmed=$(printf '%s\n' "${vt[@]}" | median)
    pmed=$(printf '%s\n' "${pt[@]}" | median)
    rmed=$(printf '%s\n' "${ratios[@]}" | median)
    vmax=$(printf '%s\n' "${vm[@]}" | maximum)
    pmax=$(printf '%s\n' "${pm[@]}" | maximum)
    printf '| %-34s | %8.3f | %8.3f | %6.2fx | %8.1f | %8.1f |\n' "$name" "$vmed" "$pmed" "$rmed" \
        "$(perl -e "print $vmax / 1024")" "$(perl -e "print $pmax / 1024")"
}

# A route may say that characters were taken as '?' (exit status 1).
allowed_rc=1

echo "input: $(in_bytes "$text") bytes of text ($(wc -l <"$text") lines), $pairs pairs, $(nproc) CPUs"
echo "vorlix-cli: $cli ($("$cli" --version | head -n 1)), $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$routes_only" -eq 0 ]; then
    echo
    echo "| route vs peer                      | vorlix s |   peer s |  ratio |  vx MiB | peer MiB |"
    echo "|------------------------------------|----------|----------|--------|----------|----------|"
    # With --bytes utf-8 the byte formats take UTF-8 bytes as the peers do,
    # so the output is the peer's byte for byte; without it, Windows-1252
    # bytes (and exit status 1: the text has characters that page lacks).
    row "base64 --encode vs base64 -w0" "$text" "base64 --encode" base64 -w0
    row "  the same, --bytes utf-8" "$text" "base64 --encode --bytes utf-8" base64 -w0
    row "base64 vs base64 -d" "$work/text.b64" "base64" base64 -d
    row "  the same, --bytes utf-8" "$work/text.b64" "base64 --bytes utf-8" base64 -d
    row "upper vs tr a-z A-Z" "$text" "upper" tr a-z A-Z
    row "lower vs tr A-Z a-z" "$text" "lower" tr A-Z a-z
    row "md5 vs md5sum" "$text" "md5" md5sum
    row "  the same, --bytes utf-8" "$text" "md5 --bytes utf-8" md5sum
    row "hex --encode vs xxd -p" "$text" "hex --encode" xxd -p
    row "  the same, --bytes utf-8" "$text" "hex --encode --bytes utf-8" xxd -p
    if [ "$goals_only" -eq 0 ]; then
        row "hex vs xxd -r -p" "$work/text.hex" "hex --bytes utf-8" xxd -r -p
        row "revlines vs tac" "$text" "revlines" tac
        row "uniq vs sort -u" "$text" "uniq" sort -u
        row "reverse vs rev" "$text" "reverse" rev
    fi
    row "count vs wc" "$text" "count" wc
fi


# The routes that stream: peak memory at each size, which must stay flat.
if [ -n "$stream_mb" ]; then
    echo
    header="| streaming route (peak MiB)  |"
    rule="|-----------------------------|"
    for size in $stream_mb; do
        header+=$(printf ' %6s MB |' "$size")
        rule+="-----------|"
    done
    echo "$header"
    echo "$rule"
    for size in $stream_mb; do
        f="$work/stream$size.txt"
        [ -s "$f" ] || make_text "$size" "$f"
        [ -s "$f.b64" ] || base64 <"$f" >"$f.b64"
        [ -s "$f.hex" ] || xxd -p <"$f" >"$f.hex"
    done
    stream_row() { # name suffix-of-input args
        local line
        line=$(printf '| %-27s |' "$1")
        for size in $stream_mb; do
            local r
            r=$(run_once /dev/null "$work/stream$size.txt$2" "$cli" $3)
            line+=$(printf ' %9.1f |' "$(perl -e "print ${r#* } / 1024")")
        done
        echo "$line"
    }
    for slug in hex urlhex html base64 reghex; do
        stream_row "$slug --encode" "" "$slug --encode"
    done
    stream_row "hex (xxd -p text)" ".hex" "hex"
    stream_row "base64 (wrapped)" ".b64" "base64"
    for slug in md5 count lower upper trim lines2tab; do
        stream_row "$slug" "" "$slug"
    done
fi

[ "$goals_only" -eq 0 ] || exit 0

# Every route and direction, once, for its peak memory. A decode direction
# reads what its encoder wrote, where there is one.
echo
echo "| route                     |   in MiB |  out MiB | peak MiB | bound MiB | peak/(in+out) |"
echo "|---------------------------|----------|----------|----------|-----------|---------------|"
worst=0
worst_name=""
worst_bound=0
worst_bound_name=""
mem_row() { # name input args [input bytes, when the input is files in args]
    local name="$1" input="$2" args="$3" r mem out_bytes in_b bound ratio
    r=$(run_once "$work/out" "$input" "$cli" $args)
    mem=${r#* }
    in_b=${4:-$(in_bytes "$input")}
    out_bytes=$(in_bytes "$work/out")
    if [ -n "$other" ]; then
        "$other" $args <"$input" >"$work/out.other" || [ $? -le "${allowed_rc:-0}" ]
        cmp -s "$work/out" "$work/out.other" || {
            echo "OUTPUT DIFFERS: $name" >&2
            exit 1
        }
    fi
    bound=$(perl -e "print 3 * ($in_b + $out_bytes) / 1048576 + 32")
    ratio=$(perl -e "printf '%.2f', $mem * 1024 / ($in_b + $out_bytes)")
    printf '| %-25s | %8.1f | %8.1f | %8.1f | %9.1f | %13s |%s\n' "$name" \
        "$(perl -e "print $in_b / 1048576")" "$(perl -e "print $out_bytes / 1048576")" \
        "$(perl -e "print $mem / 1024")" "$bound" "$ratio" \
        "$(perl -e "print $mem / 1024 > $bound ? '  OVER' : ''")"
    if perl -e "exit !($ratio > $worst)"; then
        worst=$ratio
        worst_name=$name
    fi
    local of_bound
    of_bound=$(perl -e "printf '%.2f', $mem / 1024 / $bound")
    if perl -e "exit !($of_bound > $worst_bound)"; then
        worst_bound=$of_bound
        worst_bound_name=$name
    fi
}
encoded() { # slug: the encoder's output of the text, as a decode input
    local f="$work/text.$1"
    [ -s "$f" ] || "$cli" "$1" --encode <"$text" >"$f" 2>/dev/null || [ $? -le 1 ]
    echo "$f"
}
sums="$work/text.sums"
if [ ! -s "$sums" ]; then
    # A checksum list: digests of the text's lines, every tenth one twice.
    perl -MDigest::MD5=md5_hex -e 'my ($limit, $size) = (shift, 0);
        while (<>) { chomp; my $d = md5_hex($_);
            my $l = "$d md5:/srv/data/line$.\r\n";
            $l .= "$d md5:/mnt/copy/line$.\r\n" if $. % 10 == 0;
            last if ($size += length $l) > $limit; print $l }' "$(in_bytes "$text")" "$text" >"$sums"
fi
for slug in hex urlhex html base64 reghex; do
    mem_row "$slug --encode" "$text" "$slug --encode"
    mem_row "$slug" "$(encoded "$slug")" "$slug"
done
mem_row "hex (xxd -p text)" "$work/text.hex" "hex"
mem_row "base64 (wrapped)" "$work/text.b64" "base64"
for slug in md5 count uniq revlines lower upper trim lines2tab; do
    mem_row "$slug" "$text" "$slug"
done
mem_row "trim --no-escape" "$text" "trim --no-escape"
mem_row "reverse" "$text" "reverse"
mem_row "reverse --no-escape" "$text" "reverse --no-escape"
mem_row "reverse --encode" "$text" "reverse --encode"
mem_row "sumcompare" "$sums" "sumcompare"
[ -s "$work/text.upper" ] || "$cli" upper <"$text" >"$work/text.upper"
# compare exits 1 for any verdict but IDENT.
allowed_rc=1 mem_row "compare FILE FILE" /dev/null "compare $text $work/text.upper" $((2 * $(in_bytes "$text")))
mem_row "sumfiles FILE FILE" /dev/null "sumfiles $text $work/text.upper" $((2 * $(in_bytes "$text")))
echo
echo "worst peak/(in+out): $worst ($worst_name)"
echo "worst peak/bound: $worst_bound ($worst_bound_name)"
