#!/usr/bin/env bash
# How long a user waits for the interactive window on a large message, under Wine and Xvfb:
# opening it, switching the view both ways, each text tool and its undo, "Save and exit"; with
# the part of each that is our code and what the system's edit control takes alone.
#     tools/window-benchmark.sh [SIZE_MB]      (20 by default)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
size=${1:-20}
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "${JOBS:-4}" --target Vorn main_window_bench >/dev/null
export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/build/win32/wineprefix}
log=build/win32/window-benchmark.log
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" tools/wine-run.sh \
  build/win32/tests/win32/main_window_bench.exe build/win32/Vorn.dll "$size" >"$log" 2>&1 || status=$?
WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
tr -d '\r' <"$log" | grep -v '^X connection'
exit $status
