#!/usr/bin/env bash
# Checks what `make dist` left in build/dist as a user gets it: the checksums, the same bytes
# from a second run, the Debian package unpacked and run (its licence, lintian), the zip's files,
# and under Wine the setup program: the plug-in folder given in either quoting, files that are
# not Vorn's left alone at install and at uninstall, a file changed since the install kept, the
# reference host loading the installed Vorn.dll, and the uninstaller leaving the folders as they
# were (the settings too, unless asked) or, with Vorn.dll loaded, leaving only that for the next
# logon.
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
# Locking an mbox in the mail spool takes dotlockfile.
[ "$(dpkg-deb -f "$deb" Recommends)" = liblockfile-bin ] ||
  fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
got=$("$work/deb/usr/bin/vorn" --version) || fail "the packaged vorn does not run"
[ "$got" = "vorn (Vorn Plug-in) 2.0.46" ] || fail "packaged vorn --version: $got"
zcat "$work/deb/usr/share/man/man1/vorn.1.gz" | cmp - cli/vorn.1 || fail "man page differs"
copyright=$work/deb/usr/share/doc/vorn/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
for line in "Copyright: 2027 the Vorn authors" "License: Expat" "License: BSD-3-clause" \
  "License: GPL-3+ with GCC-Runtime-Library-Exception-3.1 exception" "License: LGPL-2.1+"; do
  grep -qxF "$line" "$copyright" || fail "the copyright file lacks: $line"
done
! grep -qi "all rights reserved. copies" "$copyright" || fail "the copyright file is still proprietary"
command -v lintian >/dev/null || fail "lintian not found: run tools/install-deps.sh"
tags=$(lintian "$deb" 2>/dev/null) || fail "lintian failed: $tags"
[ -z "$tags" ] || fail "lintian: $tags"

step "the zip holds the plug-in, its help pages, the command, README.txt and the licences"
expected_zip="Vorn-$version/
Vorn-$version/LICENSE.txt
Vorn-$version/README.txt
Vorn-$version/THIRD-PARTY-NOTICES.txt
Vorn-$version/plugin/
Vorn-$version/plugin/Vorn-help/
$(cd build/win32/Vorn-help && find . -mindepth 1 | sed 's|^\./||' | sort |
  while read -r f; do [ -d "$f" ] && f="$f/"; echo "Vorn-$version/plugin/Vorn-help/$f"; done)
Vorn-$version/plugin/Vorn.dll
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
licence=$work/zip/Vorn-$version/LICENSE.txt
grep -q "MIT License" "$licence" && grep -q "Copyright (c) 2027 the Vorn authors" "$licence" ||
  fail "the zip's LICENSE.txt is not the MIT licence of the Vorn authors"
for notice in CLI11 "The mingw-w64 runtime" winpthreads "GCC RUNTIME LIBRARY EXCEPTION"; do
  grep -q "^$notice" "$work/zip/Vorn-$version/THIRD-PARTY-NOTICES.txt" ||
    fail "THIRD-PARTY-NOTICES.txt lacks $notice"
done

# Under Wine, in a prefix of this test's own (it installs and removes programs).
export VORN_WINEPREFIX=$work/wineprefix
wine_run() { "$root/tools/wine-run.sh" "$@"; }
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
trap 'WINEPREFIX=$VORN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true' EXIT
tools_dir=$root/build/win32/tests/win32
# Runs a Windows command line exactly as written (Wine's start from a shell would quote each
# argument again); the status is the program's.
run_line() { VORN_COMMAND_LINE=$1 wine_run "$tools_dir/exact_command_line.exe" </dev/null; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn Plug-in'
runonce_key='HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
settings_key='HKCU\Software\Oru\Vorn Plug-in\2.0'
has_key() { wine_run reg query "$1" </dev/null >/dev/null 2>&1; }
reg_value() {
  wine_run reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^ *[^ ].*  REG_SZ    //p'
}
# Every file and folder below $1 with its checksum.
snapshot() { (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec sha256sum {} + | sort -k2); }
# The uninstaller started without _?= runs a copy of itself from the temporary folder and returns
# at once: wait for its work to show.
wait_until() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || fail "timed out waiting for: $1"
    sleep 0.5
  done
}
# Blanks in both folders, as in "C:\Program Files".
plugins="$work/Mail B/Plug ins" program="$work/Prog A/Vorn"
setup_line() { printf '"%s" /S %s /D=%s' "$(winpath "$setup")" "$1" "$(winpath "$program")"; }
uninstall_silently() {
  run_line "\"$(winpath "$program")\\uninstall.exe\" /S $*" ||
    fail "the uninstaller did not start"
  wait_until '[ ! -e "$program/uninstall.exe" ] && ! has_key "$uninstall_key"'
}

step "silent setup into a missing plug-in folder installs nothing and exits with 2, in both quotings"
for option in "\"/PLUGINS=$(winpath "$work/No such")\"" "/PLUGINS=\"$(winpath "$work/No such")\""; do
  status=0
  run_line "$(setup_line "$option")" >"$work/setup-missing.log" 2>&1 || status=$?
  [ $status -eq 2 ] || fail "exit status $status for a missing plug-in folder ($option)"
  [ ! -e "$work/Prog A" ] || fail "the program folder was made for a missing plug-in folder ($option)"
done

step "the plug-in folder with blanks in each quoting Windows users write, and in Cyrillic"
mkdir -p "$plugins"
# quoting:folder; the whole option quoted, its value quoted, or neither.
for row in "whole:$plugins" "value:$plugins" "bare:$plugins" "whole:$work/Почта/Модули Tessel"; do
  quoting=${row%%:*} folder=${row#*:}
  case $quoting in
    whole) option="\"/PLUGINS=$(winpath "$folder")\"" ;;
    value) option="/PLUGINS=\"$(winpath "$folder")\"" ;;
    bare) option="/PLUGINS=$(winpath "$folder")" ;;
  esac
  mkdir -p "$folder"
  # Wine reads the command line's Cyrillic in the Unix locale's charset.
  LC_ALL=C.UTF-8 run_line "$(setup_line "$option")" >"$work/setup.log" 2>&1 ||
    fail "setup $option: $(cat "$work/setup.log")"
  cmp "$folder/Vorn.dll" build/win32/Vorn.dll || fail "no Vorn.dll in the plug-in folder after $option"
  # reg.exe prints through the console's code page, which has no Cyrillic.
  [ "$folder" != "$plugins" ] || [ "$(reg_value "$uninstall_key" PluginFolder)" = "$(winpath "$folder")" ] ||
    fail "$option: the entry names the plug-in folder $(reg_value "$uninstall_key" PluginFolder)"
  uninstall_silently
  [ -z "$(ls -A "$folder")" ] || fail "$option: the uninstaller left $(ls -A "$folder")"
  [ ! -e "$work/Prog A" ] || fail "$option: the program folders Vorn made are still there"
done
rm -r "$work/Почта"

step "a Vorn.dll of another program stops the setup with 2 and stays"
cp "$tools_dir/settings_version_probe.dll" "$plugins/Vorn.dll"
status=0
run_line "$(setup_line "\"/PLUGINS=$(winpath "$plugins")\"")" >"$work/setup-foreign.log" 2>&1 || status=$?
[ $status -eq 2 ] || fail "exit status $status beside another program's Vorn.dll"
cmp "$plugins/Vorn.dll" "$tools_dir/settings_version_probe.dll" || fail "another program's Vorn.dll was replaced"
[ ! -e "$work/Prog A" ] || fail "setup went on beside another program's Vorn.dll"
rm "$plugins/Vorn.dll"

step "silent setup keeps files that are not Vorn's, and replaces an earlier Vorn.dll"
mkdir -p "$plugins/help" "$plugins/Vorn-help" "$program"
echo "another plug-in" >"$plugins/Other.dll"
echo "another plug-in's page" >"$plugins/help/index.html"
echo "the user's own page" >"$plugins/Vorn-help/index.html"
echo "the user's own notes" >"$program/README.txt"
before_plugins=$(snapshot "$plugins") before_program=$(snapshot "$program")
# A Vorn.dll copied by hand from the zip: Vorn's by its version resource.
printf 'older' | cat build/win32/Vorn.dll - >"$plugins/Vorn.dll"
wine_run reg add "$settings_key\\Main window" /v Probe /d kept /f </dev/null >/dev/null 2>&1
run_line "$(setup_line "\"/PLUGINS=$(winpath "$plugins")\"")" >"$work/setup.log" 2>&1 ||
  fail "silent setup failed: $(cat "$work/setup.log")"
cmp "$plugins/Vorn.dll" build/win32/Vorn.dll || fail "the earlier Vorn.dll was not replaced"
[ "$(cat "$plugins/Other.dll")" = "another plug-in" ] &&
  [ "$(cat "$plugins/help/index.html")" = "another plug-in's page" ] &&
  [ "$(cat "$plugins/Vorn-help/index.html")" = "the user's own page" ] &&
  [ "$(cat "$program/README.txt")" = "the user's own notes" ] || fail "a file that is not Vorn's was overwritten"
for page in $(cd build/win32/Vorn-help && find . -type f ! -path ./index.html | sed 's|^\./||'); do
  cmp "$plugins/Vorn-help/$page" "build/win32/Vorn-help/$page" || fail "help page $page"
done
[ "$(cd "$program" && ls | sort | tr '\n' ' ')" = \
  "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt install.lst uninstall.exe vorn.exe vorn.md " ] ||
  fail "the program folder holds: $(ls "$program")"
# The list names what was written, and only that.
listed=$(iconv -f UTF-16LE -t UTF-8 "$program/install.lst" | tr -d '\r' | awk -F'\t' '$1 == "F" {print $2}' | sort)
expected_list=$( (echo "$(winpath "$plugins")\\Vorn.dll"
  cd build/win32/Vorn-help && find . -type f ! -path ./index.html | sed 's|^\./||' |
    while read -r f; do echo "$(winpath "$plugins")\\Vorn-help\\${f//\//\\}"; done
  for f in LICENSE.txt THIRD-PARTY-NOTICES.txt vorn.exe vorn.md; do echo "$(winpath "$program")\\$f"; done) | sort)
[ "$listed" = "$expected_list" ] || fail "install.lst lists:
$listed"
wine_run reg query "$uninstall_key" </dev/null >"$work/uninstall-key.txt" 2>&1 ||
  fail "no entry in Add or remove programs"
tr -d '\r' <"$work/uninstall-key.txt" >"$work/uninstall-key"
for value in "DisplayName    REG_SZ    Vorn Plug-in" "DisplayVersion    REG_SZ    2.0.46" \
  "UninstallString    REG_SZ    \"$(winpath "$program")\\uninstall.exe\"" \
  "PluginFolder    REG_SZ    $(winpath "$plugins")"; do
  grep -qxF -- "    $value" "$work/uninstall-key" || fail "uninstall entry lacks: $value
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

step "a second setup over the first replaces Vorn's files by its list"
echo "edited" >>"$program/vorn.md"
run_line "$(setup_line "")" >"$work/setup.log" 2>&1 || fail "the second setup failed: $(cat "$work/setup.log")"
cmp <(tr -d '\r' <"$program/vorn.md" | tail -c +4) docs/vorn.md || fail "the second setup left the edited vorn.md"
[ "$(cat "$program/README.txt")" = "the user's own notes" ] || fail "the second setup overwrote README.txt"

step "silent uninstall removes what it wrote and nothing else, and keeps the settings"
# A page the user changed since the install stays, and so does its folder.
echo "my note" >>"$plugins/Vorn-help/help.html"
cp "$plugins/Vorn-help/help.html" "$work/changed-page"
uninstall_silently
cmp "$plugins/Vorn-help/help.html" "$work/changed-page" || fail "the uninstaller removed a page changed since"
rm "$plugins/Vorn-help/help.html"
# Silent, it names the page where its caller finds it.
[ "$(iconv -f UTF-16 -t UTF-8 "$program/uninstall-kept.txt" | tr -d '\r')" = \
  "These files were changed since they were installed and are kept:
$(winpath "$plugins")\Vorn-help\help.html" ] ||
  fail "uninstall-kept.txt holds: $(iconv -f UTF-16 -t UTF-8 "$program/uninstall-kept.txt")"
rm "$program/uninstall-kept.txt"
[ "$(snapshot "$plugins")" = "$before_plugins" ] ||
  fail "the plug-in folder is not as it was:
$(diff <(echo "$before_plugins") <(snapshot "$plugins"))"
[ "$(snapshot "$program")" = "$before_program" ] || fail "the program folder is not as it was:
$(diff <(echo "$before_program") <(snapshot "$program"))"
wine_run reg query "$settings_key\\Main window" /v Probe </dev/null 2>/dev/null | grep -q kept ||
  fail "the uninstaller removed the user's settings"
rm -rf "$work/Mail B" "$work/Prog A"
mkdir -p "$plugins"

step "with Vorn.dll loaded the uninstaller removes the rest, exits 3 and finishes at the next logon"
run_line "$(setup_line "\"/PLUGINS=$(winpath "$plugins")\"")" >"$work/setup.log" 2>&1 ||
  fail "setup failed: $(cat "$work/setup.log")"
flag=$work/release
wine_run "$tools_dir/hold_module.exe" "$(winpath "$plugins/Vorn.dll")" "$(winpath "$flag")" \
  </dev/null >"$work/hold.log" 2>&1 &
holder=$!
wait_until '[ -e "$flag.held" ]'
status=0
# _?= runs the uninstaller in place, so that its own exit status comes back.
run_line "\"$(winpath "$program")\\uninstall.exe\" /S _?=$(winpath "$program")" \
  >"$work/uninstall.log" 2>&1 || status=$?
[ $status -eq 3 ] || fail "exit status $status with Vorn.dll in use"
[ "$(cd "$work" && find "Mail B" "Prog A" | LC_ALL=C sort | tr '\n' '|')" = \
  "Mail B|Mail B/Plug ins|Mail B/Plug ins/Vorn.dll|Prog A|Prog A/Vorn|Prog A/Vorn/install.lst|Prog A/Vorn/uninstall.exe|" ] ||
  fail "with Vorn.dll in use the uninstaller left: $(cd "$work" && find "Mail B" "Prog A")"
has_key "$uninstall_key" || fail "the Add or remove programs entry went before Vorn.dll"
at_logon=$(reg_value "$runonce_key" "Vorn Plug-in")
[ "$at_logon" = "\"$(winpath "$program")\\uninstall.exe\" /S" ] || fail "RunOnce holds: $at_logon"
touch "$flag"
wait "$holder" || fail "the program holding Vorn.dll failed: $(cat "$work/hold.log")"
# The next logon.
run_line "$at_logon" || fail "the RunOnce command did not start"
wait_until '[ ! -e "$work/Prog A" ] && ! has_key "$uninstall_key"'
[ -z "$(ls -A "$plugins")" ] || fail "after the logon the plug-in folder holds $(ls -A "$plugins")"
[ -z "$(reg_value "$runonce_key" "Vorn Plug-in")" ] || fail "the RunOnce entry stayed"

# The pages as a user goes through them, accepting each; the message boxes answered with Cancel
# where they have it. Pictures of the pages go to $work/shots-*.
click_through() { VORN_COMMAND_LINE=$1 wine_run "$tools_dir/click_through.exe" "$(winpath "$2")" </dev/null; }

step "interactive setup installs and names on its last page the file it left"
mkdir -p "$program" "$work/shots-setup"
echo "the user's own notes" >"$program/README.txt"
click_through "\"$(winpath "$setup")\" \"/PLUGINS=$(winpath "$plugins")\" /D=$(winpath "$program")" \
  "$work/shots-setup" >"$work/setup-pages.log" 2>&1 || fail "interactive setup: $(cat "$work/setup-pages.log")"
cmp "$plugins/Vorn.dll" build/win32/Vorn.dll || fail "the interactive setup installed no Vorn.dll"
[ "$(cat "$program/README.txt")" = "the user's own notes" ] || fail "the interactive setup overwrote README.txt"
pages=$(tr -d '\r' <"$work/setup-pages.log")
grep -qxF "Left as it is, not Vorn's:" <<<"$pages" && grep -qxF "$(winpath "$program")\README.txt" <<<"$pages" ||
  fail "the last page does not name README.txt: $pages"

step "interactive uninstall with Vorn.dll loaded says it finishes at the next logon"
rm -f "$flag" "$flag.held"
wine_run "$tools_dir/hold_module.exe" "$(winpath "$plugins/Vorn.dll")" "$(winpath "$flag")" \
  </dev/null >"$work/hold.log" 2>&1 &
holder=$!
wait_until '[ -e "$flag.held" ]'
# A file the user changed since stays, and the uninstaller says so.
echo "my own note" >>"$program/vorn.md"
mkdir -p "$work/shots-uninstall"
status=0
click_through "\"$(winpath "$program")\\uninstall.exe\" _?=$(winpath "$program")" "$work/shots-uninstall" \
  >"$work/uninstall-pages.log" 2>&1 || status=$?
[ $status -eq 3 ] || fail "exit status $status of the interactive uninstall with Vorn.dll in use"
grep -q "^message: .*Vorn.dll.* cannot be removed; Tessel may still be running" "$work/uninstall-pages.log" &&
  grep -q "^message: Everything else is removed.*the next time you log on" "$work/uninstall-pages.log" ||
  fail "the uninstaller's messages: $(cat "$work/uninstall-pages.log")"
tr -d '\r' <"$work/uninstall-pages.log" | grep -A1 -xF "message: These files were changed since they were installed and are kept:" |
  grep -qxF "$(winpath "$program")\vorn.md" || fail "the uninstaller does not name the changed vorn.md"
grep -qxF "Removal finishes at the next logon" <(tr -d '\r' <"$work/uninstall-pages.log") ||
  fail "the uninstaller's last page does not say that it finishes at the next logon"
[ "$(cd "$program" && ls | sort | tr '\n' ' ')" = "README.txt install.lst uninstall.exe vorn.md " ] ||
  fail "the interactive uninstall left in the program folder: $(ls "$program")"
[ "$(ls -A "$plugins")" = Vorn.dll ] || fail "the interactive uninstall left: $(ls -A "$plugins")"
has_key "$uninstall_key" || fail "the Add or remove programs entry went before Vorn.dll"
touch "$flag"
wait "$holder" || fail "the program holding Vorn.dll failed: $(cat "$work/hold.log")"
# Installed again before the next logon: the removal left for it must not take the new install.
run_line "$(setup_line "\"/PLUGINS=$(winpath "$plugins")\"")" >"$work/setup.log" 2>&1 ||
  fail "setup before the next logon failed: $(cat "$work/setup.log")"
[ -z "$(reg_value "$runonce_key" "Vorn Plug-in")" ] || fail "the RunOnce entry outlived a new install"
cmp "$plugins/Vorn.dll" build/win32/Vorn.dll || fail "setup before the next logon installed no Vorn.dll"
uninstall_silently
[ -z "$(ls -A "$plugins")" ] || fail "the uninstaller left $(ls -A "$plugins")"
[ "$(cd "$program" && ls | tr '\n' ' ')" = "README.txt vorn.md " ] || fail "the program folder holds $(ls "$program")"
rm -rf "$work/Prog A"

step "a setup over an earlier one that kept no list replaces its texts"
run_line "$(setup_line "\"/PLUGINS=$(winpath "$plugins")\"")" >"$work/setup.log" 2>&1 ||
  fail "setup failed: $(cat "$work/setup.log")"
# What the earlier setup wrote: no list, no licences, the help pages elsewhere.
rm -r "$program/install.lst" "$program/LICENSE.txt" "$program/THIRD-PARTY-NOTICES.txt" "$plugins/Vorn-help"
echo "an earlier version's notes" >"$program/README.txt"
echo "an earlier version's manual" >"$program/vorn.md"
run_line "$(setup_line "")" >"$work/setup.log" 2>&1 || fail "setup over the earlier one failed: $(cat "$work/setup.log")"
grep -q "Install by copying" "$program/README.txt" && grep -q "vorn" "$program/vorn.md" &&
  ! grep -q "earlier version" "$program/README.txt" "$program/vorn.md" ||
  fail "the earlier installation's README.txt or vorn.md was not replaced"
uninstall_silently
[ ! -e "$program" ] || fail "the uninstaller left: $(cd "$work" && find "Prog A")"
rm -rf "$work/Prog A"

step "with /REMOVESETTINGS the uninstaller removes the settings too"
run_line "$(setup_line "\"/PLUGINS=$(winpath "$plugins")\"")" >>"$work/setup.log" 2>&1 ||
  fail "silent setup failed"
uninstall_silently /REMOVESETTINGS
wait_until '! has_key "$settings_key"'
[ -z "$(ls -A "$plugins")" ] || fail "the plug-in folder holds $(ls -A "$plugins") after the second run"
echo "dist-tests: all passed"
