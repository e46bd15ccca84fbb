#!/usr/bin/env bash
# The interactive window at 120 and 144 dpi, in a Wine prefix of its own (the dpi is a setting
# of the prefix, read when Wine starts): its size and its toolbar's pictures follow the dpi the
# window is shown at, and the plug-in leaves the host's dpi awareness as it was. Each dpi twice:
# from a host that declares no awareness and from one whose manifest makes it system-aware.
# (Wine shows every process at the prefix's dpi, aware or not; Windows would scale the unaware
# host's windows as a bitmap and tell them 96.)
# usage: dpi-tests.sh UNAWARE.EXE AWARE.EXE PREFIX
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
unaware=$1
aware=$2
export VORN_WINEPREFIX=$3
run() { "$here/../../tools/wine-run.sh" "$@"; }
stop() { WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true; }
trap stop EXIT
status=0
for dpi in 120 144; do
  run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  stop
  for host in "$unaware" "$aware"; do
    echo "dpi-tests: $(basename "$host") at $dpi dpi"
    VORN_EXPECT_DPI=$dpi run "$host" --gtest_filter='MainWindow.TheWindowIsSizedAndPicturedForItsDpi' \
      || status=1
  done
done
exit $status
