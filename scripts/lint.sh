#!/usr/bin/env bash
# Checks formatting and runs clang-tidy over the product sources; both must be
# clean. Uses the compile commands of the default build (./test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in clang-format clang-tidy; do
    command -v "$tool" >/dev/null || {
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-format clang-tidy
        break
    }
done
[ -f build/compile_commands.json ] || cmake --preset default >/dev/null

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"

mapfile -t units < <(git ls-files 'app/*.cpp' 'cli/*.cpp' 'core/*.cpp' 'panemodel/*.cpp' 'codecs/*.cpp' 'tools/*.cpp' 'checksum/*.cpp' 'text/*.cpp')
# clang-tidy counts the warnings it suppressed in system headers; only real
# findings are worth showing.
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet 2>&1 \
    | { grep -v 'warnings generated\.$' || true; }
[ "${PIPESTATUS[1]}" -eq 0 ]
echo "lint: clean"
