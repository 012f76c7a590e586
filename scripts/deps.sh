#!/usr/bin/env bash
# Installs the Debian packages that the named uses need (default: program):
#   program  build the program        test   run the tests (and check formatting)
#   bench    run the benchmarks       fuzz   build and run the fuzz targets
#   windows  cross-build for Windows and run its tests under wine (scripts/windows/deps.sh)
# Idempotent and non-interactive: only missing packages are installed. When another
# apt or dpkg holds the package manager's lock, waits for it instead of failing.
set -euo pipefail

declare -A needs=(
  [program]="build-essential cmake pkg-config ccache
    libcli11-dev nlohmann-json3-dev libtomlplusplus-dev libyaml-cpp-dev
    libcurl4-openssl-dev libssl-dev libtbb-dev libfmt-dev libutf8proc-dev"
  [test]="git clang-format libgtest-dev libgmock-dev libcpp-httplib-dev
    bash bash-completion zsh fish elvish"
  [bench]="libbenchmark-dev libcpp-httplib-dev python3 hyperfine valgrind"
  [fuzz]="clang libclang-rt-14-dev"
  [windows]="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 dpkg-dev cmake ccache
    libcli11-dev nlohmann-json3-dev libtomlplusplus-dev libfmt-dev googletest"
)

uses=("$@")
((${#uses[@]} > 0)) || uses=(program)
packages=()
for use in "${uses[@]}"; do
  [[ -n "${needs[$use]:-}" ]] || { echo "deps: unknown use '$use' (${!needs[*]})" >&2; exit 2; }
  # shellcheck disable=SC2206  # the lists are words
  packages+=(${needs[$use]})
done

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]} == 0)); then
  echo "deps: all packages present (${uses[*]})"
  exit 0
fi

SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# Runs apt-get with the arguments; while another package manager holds a lock, waits and tries
# again (at most LOCK_WAIT seconds), saying so once.
LOCK_WAIT=${LOCK_WAIT:-1800}
apt_get() {
  local waited=0 log
  log=$(mktemp)
  until $SUDO apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$log"; do
    if ! grep -q 'Could not get lock\|Unable to lock\|Unable to acquire' "$log" ||
      ((waited >= LOCK_WAIT)); then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    ((waited > 0)) || echo "deps: another package manager is running; waiting for it"
    sleep 5
    waited=$((waited + 5))
  done
  cat "$log" >&2
  rm -f "$log"
}

echo "deps: installing ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
