#!/usr/bin/env bash
# Installs the Debian packages a set of work needs, only those missing.
# usage: setup.sh [run|test|bench]
#   run   what building and opening the window needs (./run.sh)
#   test  that, and what every test, the benchmarks and the package need
#         (./test.sh; the default)
#   bench that, and the peers and the memory gauge of bench/cli_vs_peers.sh
set -euo pipefail
set_name=${1:-test}
# fonts-symbola: glyphs for the control pictures the panes show for control
# characters (the tests read them back from what is painted).
run_packages=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev fonts-symbola)
test_packages=(libbenchmark-dev xvfb xauth xdotool xclip
    desktop-file-utils appstream lintian dpkg-dev file man-db)
# GNU time for peak memory; xxd is a peer (base64, tac, tr, md5sum, sort, rev
# and wc come with every Debian system, as does perl).
bench_packages=(time xxd)
case $set_name in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
*)
    echo "usage: setup.sh [run|test|bench]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
