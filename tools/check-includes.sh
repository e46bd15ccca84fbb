#!/usr/bin/env bash
# Fails on an #include that runs up the layers, and on a header that includes <windows.h> (or a
# header that does) without the _win suffix. The layers, lowest first; a folder may include its
# own files and those of lower layers, never those of a higher one nor those of the other folder
# on its own layer (which could then include it back):
#   platform < codec, settings < analysis, mime < repair < ui < plugin < host, cli
# An include that is known and someone's to move is listed in tools/include-allowlist.txt, one
# "FILE -> INCLUDED" a line with the reason as a comment; listed lines that no longer occur are
# reported, so that the list only shrinks.
# usage: check-includes.sh [--report-only] [TREE]   (TREE: a git work tree, by default this one)
set -euo pipefail

report_only=0
if [ "${1:-}" = --report-only ]; then
  report_only=1
  shift
fi
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

layer() {
  case $1 in
  platform) echo 1 ;;
  codec | settings) echo 2 ;;
  analysis | mime) echo 3 ;;
  repair) echo 4 ;;
  ui) echo 5 ;;
  plugin) echo 6 ;;
  host | cli) echo 7 ;;
  *) echo 0 ;;
  esac
}

allowlist=tools/include-allowlist.txt
allowed() { [ -f "$allowlist" ] && grep -qxF -- "$1" <(sed 's/[[:space:]]*#.*//; /^$/d' "$allowlist"); }

violations=()
seen=()
while IFS= read -r file; do
  from=${file%%/*}
  from_layer=$(layer "$from")
  [ "$from_layer" = 0 ] && continue
  while IFS= read -r included; do
    to=${included%%/*}
    [ "$to" = "$included" ] && continue # a file of the same folder, named without it
    to_layer=$(layer "$to")
    [ "$to_layer" = 0 ] && continue
    if [ "$to" != "$from" ] && [ "$to_layer" -ge "$from_layer" ]; then
      entry="$file -> $included"
      if allowed "$entry"; then
        seen+=("$entry")
      else
        violations+=("$entry (layer $from includes layer $to)")
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  case $file in
  *_win.h) ;;
  *.h)
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*(<windows\.h>|"[^"]*_win\.h")' "$file"; then
      entry="$file -> <windows.h>"
      if allowed "$entry"; then
        seen+=("$entry")
      else
        violations+=("$file includes <windows.h> or a _win header but has no _win suffix")
      fi
    fi
    ;;
  esac
done < <(git ls-files '*.h' '*.cpp' | grep -E '^(platform|codec|settings|analysis|mime|repair|ui|plugin|host|cli)/')

stale=()
if [ -f "$allowlist" ]; then
  while IFS= read -r entry; do
    printf '%s\n' "${seen[@]}" | grep -qxF -- "$entry" || stale+=("$entry")
  done < <(sed 's/[[:space:]]*#.*//; /^$/d' "$allowlist")
fi

for v in "${violations[@]}"; do echo "includes: $v"; done
for s in "${stale[@]}"; do echo "includes: no longer needed in $allowlist: $s"; done
if [ ${#violations[@]} -eq 0 ] && [ ${#stale[@]} -eq 0 ]; then
  echo "includes: every layer points down (${#seen[@]} allowed in $allowlist)"
  exit 0
fi
if [ $report_only = 1 ]; then
  echo "includes: ${#violations[@]} include(s) running up, reported only"
  exit 0
fi
exit 1
