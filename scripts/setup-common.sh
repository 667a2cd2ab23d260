# Shared by scripts/run and scripts/test: installs the Debian packages the build needs and builds.
# Sourced, not run. KESTRUNE_BUILD_DIR picks the build folder (default: build/ in the source tree).

set -euo pipefail

KESTRUNE_SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KESTRUNE_BUILD_DIR="${KESTRUNE_BUILD_DIR:-$KESTRUNE_SOURCE_DIR/build}"

# Installs whatever of the given packages is missing; apt-get update runs only when something is.
kestrune_ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: missing packages (${missing[*]}) and not root; run as root or install them" >&2
            return 1
        fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

KESTRUNE_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config zlib1g-dev libdeflate-dev
                         libgtest-dev googletest qt6-base-dev qt6-svg-dev
                         libssl-dev libbz2-dev liblzma-dev libzstd-dev libarchive-dev dpkg-dev file)
# The peers the interoperability tests compare against; desktop-file-utils for the package check.
KESTRUNE_TEST_PACKAGES=(python3 zip unzip 7zip libarchive-tools desktop-file-utils
                        xorriso zstd bzip2 xz-utils)
# clang and its libFuzzer runtime for scripts/fuzz.
KESTRUNE_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Configures (once) and builds everything.
kestrune_build() {
    if [ ! -f "$KESTRUNE_BUILD_DIR/build.ninja" ]; then
        cmake -S "$KESTRUNE_SOURCE_DIR" -B "$KESTRUNE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$KESTRUNE_BUILD_DIR"
}
