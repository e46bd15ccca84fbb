#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's own prefix, never ~/.wine.
# The first call creates the prefix; a persistent wineserver keeps later starts fast.
# Needs a display: tools/win32-tests.sh runs the whole suite inside one xvfb-run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${VORN_WINEPREFIX:=$here/../build/win32/wineprefix}"
mkdir -p "$VORN_WINEPREFIX"
WINEPREFIX=$(cd "$VORN_WINEPREFIX" && pwd)
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

command -v wine >/dev/null || { echo "wine not found: run tools/install-deps.sh" >&2; exit 127; }

if [ ! -f "$WINEPREFIX/.vorn-booted" ]; then
  echo "wine-run: creating prefix $WINEPREFIX (the first start takes a while)" >&2
  wine wineboot -i </dev/null >/dev/null 2>&1
  touch "$WINEPREFIX/.vorn-booted"
fi
# The look of the windows. No window manager runs on the virtual display: Wine then draws the
# windows' frames itself, and closing a window does not wait two seconds for a window manager
# that never answers. Wine's own Tahoma (MS Shell Dlg) and Marlett (the caption buttons) go into
# the prefix, where Wine finds them, and Liberation Sans stands in for Arial.
if [ ! -f "$WINEPREFIX/.vorn-look" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f \
    </dev/null >/dev/null 2>&1
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
    [ -f "/usr/share/wine/fonts/$font" ] && cp "/usr/share/wine/fonts/$font" "$fonts/"
  done
  touch "$WINEPREFIX/.vorn-look"
fi
# Start the server and Wine's background processes detached from our output: a service
# that inherited a pipe would keep it open, and the reader (ctest, a shell pipe) would hang.
wineserver -p </dev/null >/dev/null 2>&1 || true
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
