#!/usr/bin/env bash
# Installs the cross compiler and wine, and builds the libraries Debian has no mingw-w64 build
# of, once, into a cache folder outside the checkout keyed by every version that goes into
# them. Prints the prefix of those libraries on its last line.
#   scripts/windows/deps.sh <build folder> [jobs]
# Idempotent: a second run with the same versions only prints the prefix.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="${2:-$(nproc)}"
triple=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# The cross compiler, wine and the headers, through the project's installer (which waits while
# another apt runs); its words go to standard error, as standard output's last line is the prefix.
bash "$root/scripts/deps.sh" windows >&2

# Source packages, pinned to the versions of the Linux build's libraries where Debian has them.
installed() { dpkg-query -W -f='${source:Version}' "$1"; }
declare -A sources=(
  [yaml-cpp]="$(installed libyaml-cpp-dev 2>/dev/null || echo 0.7.0+dfsg-8)"
  [utf8proc]="$(installed libutf8proc-dev 2>/dev/null || echo 2.8.0-1)"
  [onetbb]="$(installed libtbb-dev 2>/dev/null || echo 2021.8.0-2+deb12u1)"
  [curl]="$(installed libcurl4-openssl-dev 2>/dev/null || echo 7.88.1-10+deb12u15)"
)
key_text="$(
  for name in "${!sources[@]}"; do echo "$name=${sources[$name]}"; done | sort
  echo "gtest=$(installed googletest)"
  echo "zlib=$(installed libz-mingw-w64-dev)"
  "$triple-g++-posix" --version | head -1
  cat "$0" "$toolchain"
)"
key="$(printf '%s' "$key_text" | sha256sum | cut -c1-16)"
cache="${FENNOWICK_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/fennowick/mingw}"
prefix="$cache/$key"
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

echo "windows deps: building into $prefix" >&2
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib/cmake"
work="$build/deps"
rm -rf "$work"
mkdir -p "$work/src"

# A private source list: the machine's own apt configuration is left as it is.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
{
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
} >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq >&2
pinned=()
for name in "${!sources[@]}"; do pinned+=("$name=${sources[$name]}"); done
(cd "$work/src" && apt-get "${apt_options[@]}" source -qq "${pinned[@]}" >&2 2>&1) >&2
source_dir() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -1; }

cross_build() {  # <name> <source folder> [cmake options...]
  local name="$1" src="$2"
  shift 2
  echo "windows deps: $name" >&2
  cmake -S "$src" -B "$work/build-$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DFENNOWICK_MINGW_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >&2
  cmake --build "$work/build-$name" -j "$jobs" >&2
  cmake --install "$work/build-$name" >&2
}

cross_build yaml-cpp "$(source_dir yaml-cpp)" -DYAML_CPP_BUILD_TESTS=OFF \
  -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
cross_build utf8proc "$(source_dir utf8proc)"
# A static utf8proc needs UTF8PROC_STATIC wherever its header is read.
sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DUTF8PROC_STATIC/' "$prefix/lib/pkgconfig/libutf8proc.pc"
cross_build onetbb "$(source_dir onetbb)" -DTBB_TEST=OFF -DTBB_STRICT=OFF -DTBBMALLOC_BUILD=OFF \
  -DTBB_ENABLE_IPO=OFF
cross_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
cross_build curl "$(source_dir curl)" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
  -DCURL_ZLIB=ON -DHTTP_ONLY=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_LIBSSH2=OFF \
  -DUSE_LIBIDN2=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON -DCURL_CA_PATH=none \
  -DCURL_CA_BUNDLE=none -DCURL_STATIC_CRT=OFF -DENABLE_MANUAL=OFF

# Header-only libraries: the -dev packages' headers through a folder of our own (the system
# include folder itself would bring glibc's headers in), each with a CMake package file.
header_only() {  # <package> <target> <definitions> <header folders...>
  local package="$1" target="$2" definitions="$3"
  shift 3
  for folder in "$@"; do ln -sfn "/usr/include/$folder" "$prefix/include/$folder"; done
  mkdir -p "$prefix/lib/cmake/$package"
  cat >"$prefix/lib/cmake/$package/${package}Config.cmake" <<CONFIG
if(NOT TARGET $target)
  add_library($target INTERFACE IMPORTED)
  set_target_properties($target PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "$prefix/include"
    INTERFACE_COMPILE_DEFINITIONS "$definitions")
endif()
CONFIG
}
header_only CLI11 CLI11::CLI11 "" CLI
header_only nlohmann_json nlohmann_json::nlohmann_json "" nlohmann
header_only tomlplusplus tomlplusplus::tomlplusplus "TOML_HEADER_ONLY=1" toml++
header_only fmt fmt::fmt "FMT_HEADER_ONLY=1" fmt
cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake" <<'CONFIG'
set(PACKAGE_VERSION 3.11.2)
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
CONFIG

rm -rf "$work"
touch "$prefix/.complete"
# Builds for other versions are of no more use.
find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec rm -rf {} +
echo "$prefix"
