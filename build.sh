#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build with warnings as errors, a short fuzzing
#                     run when clang is present, then a build under
#                     AddressSanitizer and UndefinedBehaviorSanitizer)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-dev
  qtbase5-dev qtbase5-dev-tools libqt5charts5-dev libqt5svg5-dev libqt5serialport5-dev libqt5x11extras5-dev
  libssl-dev libquazip5-dev libhidapi-dev libbenchmark-dev
  xvfb xauth fonts-noto-cjk fonts-dejavu-core
  python3-intelhex srecord
  socat
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

jobs=$(nproc)

configure_build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

run_tests() {  # dir
  (cd "$root/$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
}

cmd=${1:-}
case "$cmd" in
  run)
    install_missing
    configure_build build -DCMAKE_BUILD_TYPE=Release
    cd "$root/build/bin"
    if [ -x ./qelvan_gui_qt5 ]; then
      exec ./qelvan_gui_qt5
    else
      echo "The program is not built yet; the libraries and tests are in build/."
    fi
    ;;
  test)
    install_missing
    configure_build build -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON
    run_tests build
    if command -v clang++ >/dev/null && [ -n "$(ls "$root"/fuzz/fuzz_*.cpp 2>/dev/null)" ]; then
      CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCH=OFF -DQV_FUZZ=ON \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
      cmake --build "$root/build-fuzz" -j "$jobs" --target qv_fuzz_all
      for f in "$root"/build-fuzz/fuzz/fuzz_*; do
        [ -f "$f" ] && [ -x "$f" ] || continue
        log="$root/build-fuzz/$(basename "$f").log"
        # Seeds in fuzz/corpus/<program> are copied: the fuzzer adds to its corpus folder.
        corpus=()
        if [ -d "$root/fuzz/corpus/$(basename "$f")" ]; then
          corpus=("$root/build-fuzz/corpus/$(basename "$f")")
          mkdir -p "${corpus[0]}" && cp "$root/fuzz/corpus/$(basename "$f")"/* "${corpus[0]}"/
        fi
        echo "Fuzzing $(basename "$f") for 10 s"
        ASAN_OPTIONS=detect_leaks=0 "$f" "${corpus[@]}" -max_total_time=10 -timeout=5 >"$log" 2>&1 || { tail -40 "$log"; exit 1; }
      done
    fi
    configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BENCH=OFF
    run_tests build-asan
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
