#!/usr/bin/env bash
# The text operations' speed in 32-bit code, as the DLL runs them, for each vector path the
# processor has: builds tests/win32/fastpath_speed.cpp with the win32 preset and runs it under
# Wine on a Russian system (ANSI code page 1251, so that DecodeUTF8 converts as it does there).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target fastpath_speed vorn_ru_locale -j "${JOBS:-4}" >/dev/null
export VORN_WINEPREFIX=${VORN_WINEPREFIX:-$PWD/build/win32/wineprefix}
locale_dir=$PWD/build/win32/tests/win32/locale
out=$PWD/build/win32/fastpath_speed.txt
LOCPATH=$locale_dir LC_ALL=ru_RU.UTF-8 tools/wine-run.sh build/win32/tests/win32/fastpath_speed.exe \
  >"$out" 2>/dev/null
cat "$out"
