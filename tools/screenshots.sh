#!/usr/bin/env bash
# Takes a picture of every window of the real Vorn.dll under Xvfb into docs/screenshots/*.png:
# dialog_shots.exe (tests/win32/dialog_shots.cpp, one entry per window) opens each through the
# plug-in and shoots it from the screen; this script turns the pictures into PNG files.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

for tool in xvfb-run python3 wine; do
  command -v $tool >/dev/null || { echo "$tool not found: run tools/install-deps.sh" >&2; exit 127; }
done
# The dialogs' font (MS Shell Dlg is Tahoma under Wine) and Arial's stand-in.
for package in fonts-wine fonts-liberation; do
  dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q 'install ok installed' ||
    { echo "$package is missing: run tools/install-deps.sh" >&2; exit 127; }
done

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "${JOBS:-4}" --target Vorn dialog_shots click_through exact_command_line vorn_ru_locale >/dev/null
# VORN_DPI=120 (or any other) takes them at that dpi instead, in a prefix of its own (the dpi is
# the prefix's setting), into build/win32/screenshots-DPI/ unless VORN_SHOTS_OUT says otherwise.
dpi=${VORN_DPI:-96}
if [ "$dpi" = 96 ]; then
  export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/build/win32/wineprefix}
  shots=build/win32/screenshots
  out=${VORN_SHOTS_OUT:-docs/screenshots}
else
  export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/build/win32/wineprefix-dpi}
  shots=build/win32/screenshots-bmp-$dpi
  out=${VORN_SHOTS_OUT:-build/win32/screenshots-$dpi}
  tools/wine-run.sh reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
fi
rm -rf "$shots"
mkdir -p "$shots"
# Each window in English, then in Russian: Wine takes the interface language from LC_MESSAGES
# (the locale compiled into the build tree), the code page stays 1252.
for ui in C.UTF-8 ru_RU.UTF-8; do
  status=0
  LOCPATH=$PWD/build/win32/tests/win32/locale LC_ALL= LC_CTYPE=C.UTF-8 LC_MESSAGES=$ui \
    xvfb-run -a -s "-screen 0 1600x1200x24" tools/wine-run.sh build/win32/tests/win32/dialog_shots.exe \
    build/win32/Vorn.dll "$shots" samples >"$shots/log-$ui.txt" 2>&1 || status=$?
  WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  cat "$shots/log-$ui.txt"
  [ $status -eq 0 ] || { echo "dialog_shots failed ($status) for $ui" >&2; exit $status; }
  # The setup program's pages, when make dist has made it.
  for setup in build/dist/Vorn-*-setup.exe; do
    [ -f "$setup" ] || continue
    path=$PWD/$setup
    LOCPATH=$PWD/build/win32/tests/win32/locale LC_ALL= LC_CTYPE=C.UTF-8 LC_MESSAGES=$ui \
      xvfb-run -a -s "-screen 0 1024x768x24" tools/wine-run.sh build/win32/tests/win32/dialog_shots.exe \
      --setup "Z:${path//\//\\}" "$shots" >>"$shots/log-$ui.txt" 2>&1 || status=$?
    WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
    [ $status -eq 0 ] || { cat "$shots/log-$ui.txt"; echo "setup shots failed for $ui" >&2; exit 1; }
    # Its last page, after an installation (then uninstalled) into folders of the prefix's drive
    # C:, the paths a user would see; a file that is not Vorn's sits in the program folder, so
    # that the page names it.
    drive=$VORN_WINEPREFIX/drive_c
    rm -rf "$drive/Tessel" "$drive/Vorn" "$drive/vorn-pages"
    mkdir -p "$drive/Tessel/Plugins" "$drive/Vorn" "$drive/vorn-pages"
    echo "the user's own notes" >"$drive/Vorn/README.txt"
    LOCPATH=$PWD/build/win32/tests/win32/locale LC_ALL= LC_CTYPE=C.UTF-8 LC_MESSAGES=$ui \
      VORN_COMMAND_LINE="\"Z:${path//\//\\}\" \"/PLUGINS=C:\\Tessel\\Plugins\" /D=C:\\Vorn" \
      xvfb-run -a -s "-screen 0 1024x768x24" tools/wine-run.sh build/win32/tests/win32/click_through.exe \
      'C:\vorn-pages' >>"$shots/log-$ui.txt" 2>&1 || status=$?
    VORN_COMMAND_LINE='"C:\Vorn\uninstall.exe" /S _?=C:\Vorn' \
      tools/wine-run.sh build/win32/tests/win32/exact_command_line.exe >/dev/null 2>&1 || true
    WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
    last=$(ls "$drive/vorn-pages"/shot-*.bmp 2>/dev/null | tail -n 1)
    [ $status -eq 0 ] && [ -n "$last" ] || { cat "$shots/log-$ui.txt"; echo "setup finish shot failed for $ui" >&2; exit 1; }
    suffix=
    [ "$ui" = C.UTF-8 ] || suffix=-ru
    cp "$last" "$shots/setup-finish$suffix.bmp"
    rm -rf "$drive/Tessel" "$drive/Vorn" "$drive/vorn-pages"
  done
done
python3 tools/bmp-to-png.py "$out" "$shots"/*.bmp
