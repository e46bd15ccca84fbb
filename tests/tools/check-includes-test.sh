#!/usr/bin/env bash
# tools/check-includes.sh on small trees of its own: what it must refuse and what it must let pass.
# usage: check-includes-test.sh CHECK_INCLUDES.sh WORK_DIR
set -euo pipefail
check=$(realpath "$1") work=$(realpath -m "$2")
status=0

# A tree of the given files ("path:line" each), as a git work tree, checked; prints its output.
tree() {
  rm -rf "$work"
  mkdir -p "$work"
  git -C "$work" init -q
  local spec
  for spec in "$@"; do
    mkdir -p "$work/$(dirname "${spec%%:*}")"
    printf '%s\n' "${spec#*:}" >>"$work/${spec%%:*}"
  done
  git -C "$work" add -A
}

expect() {
  local name=$1 rc_expected=$2 text=$3 rc=0 output
  output=$("$check" "$work" 2>&1) || rc=$?
  if [ "$rc" -ne "$rc_expected" ] || ! grep -qF -- "$text" <<<"$output"; then
    echo "FAILED $name: exit status $rc (expected $rc_expected), output:"; echo "$output"
    status=1
  else
    echo "ok     $name"
  fi
}

tree 'codec/A.cpp:#include "platform/Cursor.h"' 'ui/B_win.cpp:#include "mime/M.h"' \
  'plugin/P.cpp:#include "ui/B_win.h"' 'cli/C.cpp:#include "plugin/P.h"' \
  'analysis/S.cpp:#include "Local.h"' 'platform/W_win.h:#include <windows.h>' \
  'repair/R.cpp:#include "mime/M.h"' 'repair/R.h:#include "analysis/S.h"' \
  'ui/U.cpp:#include "repair/R.h"'
expect "includes that point down" 0 "every layer points down"

tree 'repair/R.cpp:#include "ui/MainDialog.h"'
expect "repair including ui" 1 "repair/R.cpp -> ui/MainDialog.h"

tree 'mime/M.cpp:#include "repair/R.h"'
expect "mime including repair" 1 "mime/M.cpp -> repair/R.h"

tree 'codec/A.cpp:#include "ui/Dialog.h"'
expect "codec including ui" 1 "codec/A.cpp -> ui/Dialog.h"

tree 'ui/Dialog_win.cpp:#include "plugin/WinUtils_win.h"'
expect "ui including plugin" 1 "ui/Dialog_win.cpp -> plugin/WinUtils_win.h"

tree 'analysis/S.cpp:#include "mime/CursorUtils.h"'
expect "one folder of a layer including the other" 1 "analysis/S.cpp -> mime/CursorUtils.h"

tree 'platform/Module.h:#include <windows.h>'
expect "windows.h in a header without _win" 1 "platform/Module.h includes <windows.h>"

tree 'plugin/Shell.h:#include "platform/Module_win.h"'
expect "a _win header in a header without _win" 1 "plugin/Shell.h includes <windows.h>"

tree 'ui/Dialog_win.cpp:#include "plugin/WinUtils_win.h"' \
  'tools/include-allowlist.txt:ui/Dialog_win.cpp -> plugin/WinUtils_win.h  # moves with the shell'
expect "an allowed include" 0 "1 allowed"

tree 'ui/Dialog_win.cpp:#include "ui/Dialog.h"' \
  'tools/include-allowlist.txt:ui/Dialog_win.cpp -> plugin/WinUtils_win.h  # moved already'
expect "an allow-list line that is no longer needed" 1 "no longer needed"

tree 'codec/A.cpp:#include "ui/Dialog.h"'
rc=0
"$check" --report-only "$work" >/dev/null 2>&1 || rc=$?
if [ $rc -eq 0 ]; then echo "ok     report only"; else echo "FAILED report only: $rc"; status=1; fi

rm -rf "$work"
exit $status
