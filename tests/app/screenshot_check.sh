#!/usr/bin/env bash
# Runs the README's screenshot command as a user would, for two pages: each gives a
# picture of the whole window, and the named page makes the difference.
#   screenshot_check.sh KRX OUT-DIR      exits 77 (skipped) where Xvfb cannot start
set -euo pipefail
krx=$1
out=$2
mkdir -p "$out"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
declare -A signature size
for page in 3 0; do
    file=$out/page-$page.png
    "$krx" screenshot "$file" "$page" || exit $?
    read -r format width height colours sig < <(identify -format '%m %w %h %k %#\n' "$file")
    [ "$format" = PNG ] || fail "page $page: $format, not PNG"
    [ "$width" -ge 300 ] || fail "page $page: only $width pixels wide"
    [ "$height" -ge 300 ] || fail "page $page: only $height pixels high"
    [ "$colours" -gt 16 ] || fail "page $page: $colours colours, nothing drawn"
    size[$page]="${width}x$height"
    signature[$page]=$sig
done
[ "${size[3]}" = "${size[0]}" ] || fail "the window changed size: ${size[3]} and ${size[0]}"
[ "${signature[3]}" != "${signature[0]}" ] || fail "pages 3 and 0 look the same"
echo "pages 3 and 0: ${size[0]}, different pictures"
