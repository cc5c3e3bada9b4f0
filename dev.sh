#!/usr/bin/env bash
# Sets up a Debian machine, builds, and either starts the analysis program
# ("run"), the fitting program ("run-pirnel") or runs every test ("test").
set -euo pipefail
cd "$(dirname "$0")"

build_packages="cmake ninja-build g++ pkg-config libcairo2-dev libfontconfig-dev \
libfreetype-dev libx11-dev libxext-dev libcups2-dev libgtest-dev libgmock-dev \
libbenchmark-dev libxxhash-dev fonts-liberation2"
test_packages="ghostscript libwmf-bin python3-igor python3-neo python3-numpy python3-scipy xvfb xdotool xclip clang libclang-rt-14-dev"

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  run|run-pirnel)
    # shellcheck disable=SC2086
    install_packages $build_packages
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLMIRA_TESTS=OFF -DHOLMIRA_BENCH=OFF
    cmake --build build/release -j "$jobs"
    if [ "$1" = run ]; then exec build/release/apps/vyr/vyr; else exec build/release/apps/pirnel/pirnel; fi
    ;;
  test)
    # shellcheck disable=SC2086
    install_packages $build_packages $test_packages
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLMIRA_SANITIZE=ON \
          -DHOLMIRA_FUZZ=ON -DHOLMIRA_FUZZ_JOBS="$jobs"
    cmake --build build/test -j "$jobs"
    cd build/test
    ctest --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: bash dev.sh run | run-pirnel | test" >&2
    exit 2
    ;;
esac
