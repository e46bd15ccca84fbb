#!/usr/bin/env bash
# Runs the Windows test suite under Wine, with one virtual display for the whole run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/build/win32/wineprefix}
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win32 "$@" || status=$?
WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
exit $status
