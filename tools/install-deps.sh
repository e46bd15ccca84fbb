#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it prints the command and stops.
set -euo pipefail

# libssl-dev, libgmime-3.0-dev, pkg-config: the benchmarks compare the codec with OpenSSL and
# GMime; enca: vorn analyze on a folder is timed beside it.
# nsis, zip, dpkg-dev (dpkg-shlibdeps): make dist; unzip, lintian: its checks.
# acl, attr: the in-place tests give files ACLs and extended attributes (setfacl, setfattr).
# liblockfile-bin: dotlockfile, through which vorn -i locks a mailbox in a spool only group mail
# may write (and its test does).
packages=(cmake g++ make clang clang-format libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
  libssl-dev libgmime-3.0-dev pkg-config g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  wine wine32:i386 xvfb xauth locales fortunes-ru hunspell-ru python3 fonts-wine fonts-liberation
  libcli11-dev time nsis zip unzip dpkg-dev lintian acl attr liblockfile-bin enca)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=0
for p in "${missing[@]}"; do [[ $p == *:i386 ]] && needs_i386=1; done

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  [ $needs_i386 -eq 1 ] && echo "  sudo dpkg --add-architecture i386" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

if [ $needs_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
