#!/usr/bin/env bash
# Makes what users install, in build/dist/ (make dist): Vorn-<version>-setup.exe (NSIS),
# Vorn-<version>-win32.zip, vorn_<version>_amd64.deb (CPack) and SHA256SUMS for the three.
# Needs the win32 build (build/win32); builds the command for the package in build/package.
#
# One commit gives the same bytes: every time stored is the commit's (SOURCE_DATE_EPOCH), the
# entries go in sorted order, the zip carries no extra fields, and nothing names the machine.
# usage: tools/make-dist.sh [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=${1:-build/dist}
win=build/win32
for tool in makensis zip dpkg-deb dpkg-shlibdeps cpack; do
  command -v $tool >/dev/null || { echo "make-dist: $tool not found: run tools/install-deps.sh" >&2; exit 127; }
done
for f in Vorn.dll vorn.exe Vorn-help/index.html; do
  [ -f "$win/$f" ] || { echo "make-dist: $win/$f missing: build the win32 preset first" >&2; exit 1; }
done

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
[ -n "$version" ] || { echo "make-dist: no version in $win/CMakeCache.txt" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/Vorn-*-setup.exe "$out"/Vorn-*-win32.zip "$out"/vorn_*_amd64.deb "$out/SHA256SUMS"

# Text for Windows: CR LF and a byte-order mark, so that Notepad shows the Russian right.
windows_text() { printf '\xEF\xBB\xBF'; sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$1"; }

# The files both Windows packages hold, under Vorn-<version>/.
top=$stage/Vorn-$version
mkdir -p "$top/plugin/Vorn-help" "$top/program"
cp "$win/Vorn.dll" "$top/plugin/"
cp -r "$win"/Vorn-help/. "$top/plugin/Vorn-help/"
cp "$win/vorn.exe" "$top/program/"
windows_text packaging/README.txt >"$top/program/README.txt"
windows_text docs/vorn.md >"$top/program/vorn.md"
windows_text LICENSE >"$top/program/LICENSE.txt"
windows_text packaging/third-party-notices.txt >"$top/program/THIRD-PARTY-NOTICES.txt"
find "$top" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$top" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The installer: one macro line for each file it installs (packaging/Vorn.nsi checks each and
# lists it for the uninstaller).
nsis=$stage/nsis
mkdir -p "$nsis"
# file_lines FOLDER TARGET_PREFIX SOURCE_PREFIX: the files below FOLDER, sorted.
file_lines() {
  (cd "$1" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
    dir=$(dirname "$f") name=$(basename "$f")
    sub=""
    [ "$dir" = . ] || sub="\\${dir//\//\\}"
    printf '  !insertmacro VornFile "%s%s" "%s" "%s\\%s"\n' "$2" "$sub" "$name" "$3" "${f//\//\\}"
  done
}
{
  echo "!macro VORN_INSTALL_PLUGIN dir"
  echo '  !insertmacro VornFile "${dir}" "Vorn.dll" "${STAGE}\plugin\Vorn.dll"'
  file_lines "$top/plugin/Vorn-help" '${dir}\Vorn-help' '${STAGE}\plugin\Vorn-help'
  echo "!macroend"
  echo "!macro VORN_INSTALL_PROGRAM dir"
  file_lines "$top/program" '${dir}' '${STAGE}\program'
  echo "!macroend"
} >"$nsis/files.nsh"
cp -r "$top/plugin" "$top/program" "$nsis/"
cp resources/icons/MAINICON.ico "$nsis/"
find "$nsis" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
setup=$out/Vorn-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$nsis" -DOUTFILE="$setup" packaging/Vorn.nsi

# The zip: the program's files beside plugin/ at the top, in sorted order, no extra fields.
zipdir=$stage/zip/Vorn-$version
mkdir -p "$zipdir"
cp -rp "$top/plugin" "$zipdir/"
cp -p "$top/program"/* "$zipdir/"
touch -h -d "@$SOURCE_DATE_EPOCH" "$zipdir"
(cd "$stage/zip" && find . -mindepth 1 | sed 's|^\./||' | sort |
  zip -q -X -9 "$out/Vorn-$version-win32.zip" -@)

# The Debian package of the command, from a Release build of its own.
cmake --preset package >/dev/null
cmake --build --preset package -j "${JOBS:-8}" >/dev/null
rm -rf build/package/cpack
(cd build/package && cpack -G DEB >/dev/null)
cp build/package/cpack/vorn_"$version"_amd64.deb "$out/"

(cd "$out" && sha256sum "Vorn-$version-setup.exe" "Vorn-$version-win32.zip" \
  "vorn_${version}_amd64.deb" >SHA256SUMS)
echo "make-dist: in $out:"
(cd "$out" && ls -l --time-style=+ Vorn-* vorn_* SHA256SUMS | awk '{print "  " $5 "\t" $6}')
