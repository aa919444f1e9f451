#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and benchmarks with.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev
  qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools libxcb1-dev
  libgl-dev fonts-dejavu-core
  clang libclang-rt-dev clang-format-14
  libdeflate-tools time
  xvfb openbox x11-utils x11-apps
  libarchive-dev libarchive-tools man-db groff-base bsdutils nettle-dev libacl1-dev liblzma-dev libzstd-dev liblz4-dev libbz2-dev zlib1g-dev libxml2-dev libicu-dev
  isal
  icewm metacity  # display.RealWindows.*: the forms under two more window managers beside openbox
  libseccomp-dev  # system-call filters in the library's tests (the named temporary file)
  # bench/decoder/inproc.cpp: the decoders' libraries, in one process
  libdeflate-dev libisal-dev
  # 7-Zip reads back the encrypted zip files vekunace c writes, zstd its .tar.zst
  p7zip-full zstd
  # the programs that run unace, driven by tests/clients
  mc file-roller patool dbus-bin
  # completion files are checked against bash-completion's loader
  bash-completion
  # the Windows build (x64 and x86) and its tests under Wine; wine32 needs i386
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386
  desktop-file-utils  # desktop-file-validate checks the demo's installed desktop entry
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# apt-get that waits while another apt or dpkg holds a lock (a freshly booted
# machine often runs its own updates first) instead of failing at once with
# status 100: up to 20 minutes. DPkg::Lock::Timeout covers dpkg's lock only,
# not that of the package lists, hence the loop.
apt_get() {
  local deadline=$((SECONDS + 1200)) err status
  err=$(mktemp)
  while :; do
    status=0
    "${sudo_cmd[@]}" env LC_ALL=C apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$err" || status=$?
    cat "$err" >&2
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$err" || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$err"
      return "$status"
    fi
    echo "install-deps: the package manager is busy; waiting for its lock" >&2
    sleep 10
  done
}
# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
