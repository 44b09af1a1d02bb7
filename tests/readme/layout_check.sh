#!/usr/bin/env bash
# The README's "Source layout" table against the tree: every folder it names exists,
# and every folder of the project (each top-level one and each one under src/) is
# named there.
set -euo pipefail
cd "$1"
named=$(awk '/^## Source layout/ { on = 1; next } on && /^## / { exit } on' README.md |
    sed -n 's/^| `\([^`]*\)` |.*/\1/p')
[ -n "$named" ] || { echo "layout-check: no table under \"## Source layout\"" >&2; exit 1; }
status=0
for folder in $named; do
    [ -d "$folder" ] || { echo "layout-check: README names $folder, which does not exist" >&2; status=1; }
done
for folder in */ src/*/; do
    case "$folder" in src/ | build*/) continue ;; esac
    grep -qxF "$folder" <<<"$named" ||
        { echo "layout-check: $folder is not in the README's layout table" >&2; status=1; }
done
[ $status -eq 0 ] && echo "layout-check: $(wc -w <<<"$named") folders, all there"
exit $status
