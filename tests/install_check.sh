#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a
# packager see: the files in their places, the desktop entry and metainfo
# validators, the man pages and the bash completion, then the Debian package
# and lintian on it.
# usage: install_check.sh BUILD_DIR APP_ID VERSION ICON_SIZE...
# (CMake passes what it knows: the application id, the project version and
# the sizes the icon is rendered at.)
set -euo pipefail

[ $# -ge 4 ] || { echo "usage: install_check.sh BUILD_DIR APP_ID VERSION ICON_SIZE..." >&2; exit 2; }
build=$(cd "$1" && pwd)
id=$2
version=$3
shift 3
icon_sizes=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in desktop-file-validate appstreamcli lintian dpkg-deb dpkg-shlibdeps man; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh test installs it)"; exit 1; }
done

prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/vorlix
    bin/vorlix-cli
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/vorlix.1.gz
    share/man/man1/vorlix-cli.1.gz
    share/bash-completion/completions/vorlix-cli
    share/doc/vorlix/copyright
    share/doc/vorlix/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${expected[@]}"; do
    [ -s "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/vorlix" ] && [ -x "$prefix/bin/vorlix-cli" ] || fail "programs not executable"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "desktop entry names another icon"
grep -qx 'Categories=Utility;TextTools;' "$prefix/share/applications/$id.desktop" || fail "categories"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo"
for tag in "<id>$id</id>" '<project_license>MIT</project_license>' "<release version=\"$version\"" \
    '<content_rating' '<screenshot '; do
    grep -qF "$tag" "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo lacks $tag"
done

# Every name vorlix-cli knows is in its man page and in the completion.
mapfile -t names < <("$prefix/bin/vorlix-cli" --list | cut -f1)
[ ${#names[@]} -ge 16 ] || fail "vorlix-cli --list printed ${#names[@]} names"
page=$(MANWIDTH=200 man -l "$prefix/share/man/man1/vorlix-cli.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man page warnings: $(cat "$work/man.err")"
completions=$(
    PATH="$prefix/bin:$PATH"
    # shellcheck source=/dev/null
    source "$prefix/share/bash-completion/completions/vorlix-cli"
    COMP_WORDS=(vorlix-cli '')
    COMP_CWORD=1
    _vorlix_cli
    printf '%s\n' "${COMPREPLY[@]}"
)
for name in "${names[@]}" sumfiles; do
    grep -qE "^ +$name\b" <<<"$page" || grep -qE "\b$name\b" <<<"$page" || fail "man page lacks $name"
    grep -qx "$name" <<<"$completions" || fail "completion lacks $name"
done
options=$(
    source "$prefix/share/bash-completion/completions/vorlix-cli"
    COMP_WORDS=(vorlix-cli base64 --)
    COMP_CWORD=2
    _vorlix_cli
    printf '%s\n' "${COMPREPLY[@]}"
)
[ "$(sort <<<"$options" | tr '\n' ' ')" = "--bytes --encode --lf --no-escape " ] || fail "format options: $options"
options=$(
    source "$prefix/share/bash-completion/completions/vorlix-cli"
    COMP_WORDS=(vorlix-cli upper --)
    COMP_CWORD=2
    _vorlix_cli
    printf '%s\n' "${COMPREPLY[@]}"
)
[ "$(sort <<<"$options" | tr '\n' ' ')" = "--encode --lf --no-escape " ] || fail "upper's options: $options"
values=$(
    source "$prefix/share/bash-completion/completions/vorlix-cli"
    COMP_WORDS=(vorlix-cli md5 --bytes '')
    COMP_CWORD=3
    _vorlix_cli
    printf '%s\n' "${COMPREPLY[@]}"
)
[ "$(sort <<<"$values" | tr '\n' ' ')" = "cp1252 utf-8 " ] || fail "--bytes values: $values"
MANWIDTH=200 man -l "$prefix/share/man/man1/vorlix.1.gz" >/dev/null 2>"$work/man.err"
[ ! -s "$work/man.err" ] || fail "man page warnings: $(cat "$work/man.err")"

# The man pages agree with the program: a format's entry says "both ways"
# exactly when --help says --encode applies; vorlix(1) names every list text.
man_formats=$(zcat "$prefix/share/man/man1/vorlix-cli.1.gz" | awk '/^\.SH /{on=($2=="FORMATS")} on')
while read -r name encode; do
    entry=$(awk -v n="$name" '/^\.TP/{p=0} p{print} /^\.BR? /{for(i=2;i<=NF;i++){w=$i; gsub(/[",]/,"",w); if(w==n) p=1}}' <<<"$man_formats")
    [ -n "$entry" ] || { fail "vorlix-cli(1) has no entry for $name"; continue; }
    if grep -q 'both ways' <<<"$entry"; then said=yes; else said=no; fi
    [ "$said" = "$encode" ] || fail "vorlix-cli(1): $name both ways: $said, --help encode: $encode"
done < <("$prefix/bin/vorlix-cli" --help | sed -nE 's/^  ([a-z0-9]+) .* encode: (yes|no)$/\1 \2/p')
window_page=$(zcat "$prefix/share/man/man1/vorlix.1.gz")
while IFS=$'\t' read -r name text rest; do
    grep -qF "$text" <<<"$window_page" || fail "vorlix(1) lacks the list text $text"
done < <("$prefix/bin/vorlix-cli" --list)

# The package, from the same build.
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    fail "cpack"
}
deb=$(find "$work/pkg" -maxdepth 1 -name 'vorlix_*.deb' | head -n 1)
if [ -n "$deb" ]; then
    dpkg-deb -c "$deb" >"$work/contents"
    for f in "${expected[@]}"; do
        grep -q " \./usr/$f\$" "$work/contents" || fail "package lacks /usr/$f"
    done
    info=$(dpkg-deb -f "$deb" Package Version Section Maintainer Depends Recommends Description)
    echo "$info"
    for field in 'Package: vorlix' "Version: $version" 'Section: utils' 'Maintainer: ' \
        'Depends: .*libqt6widgets6' 'Depends: .*libc6' 'Depends: .*fonts-symbola' \
        'Recommends: .*qt6-wayland'; do
        grep -qE "^$field" <<<"$info" || fail "package control lacks $field"
    done
    lintian --fail-on error --tag-display-limit 0 --info "$deb" >"$work/lintian" 2>&1 || fail "lintian"
    cat "$work/lintian"
    # Built with the distribution's hardening flags, when the build can be.
    if grep -q '^CMAKE_BUILD_TYPE:STRING=Rel' "$build/CMakeCache.txt" &&
        ! grep -q '^CMAKE_CXX_FLAGS:STRING=.*sanitize' "$build/CMakeCache.txt"; then
        ! grep -E 'hardening-no-(fortify-functions|bindnow|relro)' "$work/lintian" ||
            fail "lintian: not built with the hardening flags"
    fi
else
    fail "no package built"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "install and package: ok"
