#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test everything.
# Non-interactive and idempotent: quick when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine wine64
  python3-numpy python3-scipy python3-pyflakes
  binutils file clang-format locales procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Some tests show that numbers are read and written in the "C" locale
# whatever locale the process set; they need a locale whose decimal point is
# a comma. A fresh machine has only C and C.UTF-8, so de_DE.UTF-8 is made, the
# way Debian makes its locales (listed in /etc/locale.gen, so that a later
# locale-gen keeps it). A stop asks the installing to end by SIGINT, which
# this part ignores: cut off, locale-gen could leave the locale archive
# half-written, and it takes a second or two.
trap '' INT
if ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "Generating the locale de_DE.UTF-8"
  if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen --keep-existing >/dev/null
fi
