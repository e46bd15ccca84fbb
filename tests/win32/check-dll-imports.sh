#!/usr/bin/env bash
# Checks that a PE32 i386 DLL imports nothing but Windows system DLLs, and that it never sets
# the dpi awareness of the process it is loaded into (the host's to choose), by import or by
# name looked up at run time.
# usage: check-dll-imports.sh OBJDUMP DLL
set -euo pipefail
objdump=$1
dll=$2

headers=$("$objdump" -p "$dll")
grep -q "file format pei-i386" <<<"$headers" || { echo "$dll is not a PE32 i386 image" >&2; exit 1; }

mapfile -t imports < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ ${#imports[@]} -gt 0 ] || { echo "$dll: no import table found" >&2; exit 1; }

status=0
for name in "${imports[@]}"; do
  lower=${name,,}
  case $lower in
    # The core's (kernel, registry, version resource, the C runtime) and the windows' (user
    # interface, drawing, common controls and dialogs, the shell's "open"). The rich-edit and
    # theme libraries are loaded at run time, not linked.
    kernel32.dll | advapi32.dll | version.dll | msvcrt.dll | user32.dll | gdi32.dll | \
      comctl32.dll | comdlg32.dll | shell32.dll)
      echo "ok      $name" ;;
    *)
      echo "FOREIGN $name (not a Windows system DLL)"
      status=1 ;;
  esac
done
if grep -a -o -E 'SetProcessDPIAware|SetProcessDpiAwareness(Context)?' "$dll" | sort -u | \
    sed 's/^/SETS    the process dpi awareness: /' | grep .; then
  status=1
else
  echo "ok      leaves the process dpi awareness alone"
fi
exit $status
