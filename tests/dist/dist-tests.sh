#!/usr/bin/env bash
# Checks what `make dist` left in build/dist as a user gets it: the checksums, the same bytes
# from a second run, the Debian package unpacked and run, the zip's files, and under Wine the
# setup program installing silently into a temporary folder, the reference host loading the
# installed Vorn.dll and converting a message, and the uninstaller leaving the folders as they
# were (the settings too, unless asked).
# usage: tests/dist/dist-tests.sh (make dist-test; needs a display for Wine: run inside xvfb-run)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
dist=$root/build/dist
work=$root/build/dist-test
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
setup=$dist/Vorn-$version-setup.exe zip=$dist/Vorn-$version-win32.zip
deb=$dist/vorn_${version}_amd64.deb
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "dist-tests: $*"; }

rm -rf "$work"
mkdir -p "$work"

step "SHA256SUMS names the three packages and matches them"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS" | sort | tr '\n' ' ')" = \
  "Vorn-$version-setup.exe Vorn-$version-win32.zip vorn_${version}_amd64.deb " ] ||
  fail "SHA256SUMS lists: $(cut -d' ' -f3 "$dist/SHA256SUMS")"

step "a second run from the same commit gives the same bytes"
tools/make-dist.sh "$work/again" >/dev/null 2>&1 || fail "the second make-dist run failed"
for f in "$setup" "$zip" "$deb"; do
  cmp "$f" "$work/again/$(basename "$f")" || fail "$(basename "$f") differs between two runs"
done

step "the Debian package holds the command, its man page, documentation and lintian override only"
expected_deb="./usr/
./usr/bin/
./usr/bin/vorn
./usr/share/
./usr/share/doc/
./usr/share/doc/vorn/
./usr/share/doc/vorn/changelog.gz
./usr/share/doc/vorn/copyright
./usr/share/doc/vorn/vorn.md
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/vorn
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/vorn.1.gz"
listing=$(dpkg-deb -c "$deb")
[ "$(awk '{print $6}' <<<"$listing")" = "$expected_deb" ] || fail "dpkg-deb -c lists:
$listing"
awk '$2 != "root/root" {exit 1}' <<<"$listing" || fail "files not owned by root in the .deb"
[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = \
  "Package: vorn Version: $version Architecture: amd64 " ] || fail "control: $(dpkg-deb -f "$deb")"
dpkg-deb -x "$deb" "$work/deb"
# The command is linked statically (it starts once per message): no shared library, no Depends.
if readelf -d "$work/deb/usr/bin/vorn" | grep -q NEEDED; then
  fail "the packaged vorn needs shared libraries: $(readelf -d "$work/deb/usr/bin/vorn" | grep NEEDED)"
fi
depends=$(dpkg-deb -f "$deb" Depends)
[ -z "$depends" ] || fail "Depends of the statically linked command: $depends"
got=$("$work/deb/usr/bin/vorn" --version) || fail "the packaged vorn does not run"
[ "$got" = "vorn (Vorn Plug-in) 2.0.46" ] || fail "packaged vorn --version: $got"
zcat "$work/deb/usr/share/man/man1/vorn.1.gz" | cmp - cli/vorn.1 || fail "man page differs"
if command -v lintian >/dev/null; then
  tags=$(lintian "$deb" 2>/dev/null) || true
  [ -z "$tags" ] || fail "lintian: $tags"
fi

step "the zip holds the plug-in, its help pages, the command and README.txt"
expected_zip="Vorn-$version/
Vorn-$version/README.txt
Vorn-$version/plugin/
Vorn-$version/plugin/Vorn.dll
Vorn-$version/plugin/help/
$(cd build/win32/help && find . -mindepth 1 | sed 's|^\./||' | sort |
  while read -r f; do [ -d "$f" ] && f="$f/"; echo "Vorn-$version/plugin/help/$f"; done)
Vorn-$version/vorn.exe
Vorn-$version/vorn.md"
[ "$(zipinfo -1 "$zip")" = "$expected_zip" ] || fail "the zip holds: $(zipinfo -1 "$zip")"
unzip -q "$zip" -d "$work/zip"
cmp "$work/zip/Vorn-$version/plugin/Vorn.dll" build/win32/Vorn.dll || fail "zip: Vorn.dll differs"
readme=$work/zip/Vorn-$version/README.txt
[ "$(head -c3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no BOM"
grep -q "Install by copying" "$readme" && grep -q "Установка копированием" "$readme" ||
  fail "README.txt lacks the English or the Russian part"
grep -q $'\r$' "$readme" || fail "README.txt has no CR LF line ends"

# Under Wine, in a prefix of this test's own (it installs and removes programs).
export VORN_WINEPREFIX=$work/wineprefix
wine_run() { "$root/tools/wine-run.sh" "$@"; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }
trap 'WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true' EXIT
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn Plug-in'
settings_key='HKCU\Software\Oru\Vorn Plug-in\2.0'
has_key() { wine_run reg query "$1" </dev/null >/dev/null 2>&1; }
# Every file and folder below $1 with its checksum.
snapshot() { (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec sha256sum {} + | sort -k2); }

plugins=$work/mail/Plugins program=$work/program
mkdir -p "$plugins/help"
echo "another plug-in" >"$plugins/Other.dll"
echo "another plug-in's page" >"$plugins/help/other.html"
before=$(snapshot "$plugins")

step "silent setup into a missing plug-in folder installs nothing and exits with 2"
status=0
wine_run "$setup" /S "/PLUGINS=$(winpath "$work/missing")" "/D=$(winpath "$program")" \
  </dev/null >"$work/setup-missing.log" 2>&1 || status=$?
[ $status -eq 2 ] || fail "exit status $status for a missing plug-in folder"
[ ! -e "$program" ] || fail "the program folder was made for a missing plug-in folder"

step "silent setup installs the plug-in, the command and the uninstaller"
wine_run reg add "$settings_key\\Main window" /v Probe /d kept /f </dev/null >/dev/null 2>&1
wine_run "$setup" /S "/PLUGINS=$(winpath "$plugins")" "/D=$(winpath "$program")" \
  </dev/null >"$work/setup.log" 2>&1 || fail "silent setup failed: $(cat "$work/setup.log")"
cmp "$plugins/Vorn.dll" build/win32/Vorn.dll || fail "installed Vorn.dll differs"
for page in $(cd build/win32/help && find . -type f | sed 's|^\./||'); do
  cmp "$plugins/help/$page" "build/win32/help/$page" || fail "help page $page"
done
[ "$(cd "$program" && ls | sort | tr '\n' ' ')" = "README.txt uninstall.exe vorn.exe vorn.md " ] ||
  fail "the program folder holds: $(ls "$program")"
wine_run reg query "$uninstall_key" </dev/null >"$work/uninstall-key.txt" 2>&1 ||
  fail "no entry in Add or remove programs"
tr -d '\r' <"$work/uninstall-key.txt" >"$work/uninstall-key"
for value in "DisplayName    REG_SZ    Vorn Plug-in" "DisplayVersion    REG_SZ    $version" \
  "UninstallString    REG_SZ    \"$(winpath "$program")\\uninstall.exe\"" \
  "PluginFolder    REG_SZ    $(winpath "$plugins")"; do
  grep -qF -- "$value" "$work/uninstall-key" || fail "uninstall entry lacks: $value
$(cat "$work/uninstall-key")"
done
wine_run "$program/vorn.exe" --version </dev/null >"$work/vorn-version.txt" 2>&1
[ "$(tr -d '\r' <"$work/vorn-version.txt")" = "vorn (Vorn Plug-in) 2.0.46" ] ||
  fail "installed vorn.exe: $(cat "$work/vorn-version.txt")"

step "the reference host loads the installed Vorn.dll and converts a message"
koi=samples/message-koi8-r.txt
wine_run build/win32/emshost.exe "$(winpath "$plugins/Vorn.dll")" init translate 3 text/plain - \
  "$(winpath "$root/$koi")" "$(winpath "$work/converted.txt")" finish \
  </dev/null >"$work/emshost.log" 2>&1 || fail "emshost: $(cat "$work/emshost.log")"
body() { sed -n '/^\r$/,$p' "$1"; }
cmp <(body "$work/converted.txt") <(body samples/message-windows-1251.txt) ||
  fail "the installed DLL's translator 3 gave another body"

# The uninstaller runs a copy of itself from the temporary folder and returns at once: wait for
# its work to show, then for the copy to end.
wait_until() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || fail "timed out waiting for: $1"
    sleep 0.5
  done
}
uninstall() {
  wine_run "$program/uninstall.exe" /S "$@" </dev/null >>"$work/uninstall.log" 2>&1 ||
    fail "uninstaller: $(cat "$work/uninstall.log")"
  wait_until '[ ! -e "$program" ] && ! has_key "$uninstall_key"'
}

step "silent uninstall leaves the plug-in folder as it was and keeps the settings"
uninstall
[ "$(snapshot "$plugins")" = "$before" ] || fail "the plug-in folder changed:
$(diff <(echo "$before") <(snapshot "$plugins"))"
wine_run reg query "$settings_key\\Main window" /v Probe </dev/null 2>/dev/null | grep -q kept ||
  fail "the uninstaller removed the user's settings"

step "with /REMOVESETTINGS the uninstaller removes the settings too"
wine_run "$setup" /S "/PLUGINS=$(winpath "$plugins")" "/D=$(winpath "$program")" \
  </dev/null >>"$work/setup.log" 2>&1 || fail "second silent setup failed"
uninstall /REMOVESETTINGS
wait_until '! has_key "$settings_key"'
[ "$(snapshot "$plugins")" = "$before" ] || fail "the plug-in folder changed on the second run"
echo "dist-tests: all passed"
