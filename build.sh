#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   ./build.sh run    install what is missing, build the program and the
#                     libraries it needs, start it
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build with warnings as errors; when clang is
#                     present, every fuzz target replays its corpus and fuzzes
#                     briefly with a fixed seed; then a build under
#                     AddressSanitizer, LeakSanitizer and
#                     UndefinedBehaviorSanitizer)
# Long fuzzing that adds to the corpus: tools/fuzz_long.sh.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

# A fresh clone hits the compiler cache of an earlier one: paths below the
# clone are hashed relative to it, and so is the folder of debug builds.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-dev lld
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

configure_build() {  # dir, extra cmake args... [-- targets...]
  local dir=$1; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=("$@")
  cmake -S "$root" -B "$root/$dir" -G Ninja "${args[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$root/$dir" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$root/$dir" -j "$jobs"
  fi
}

# The fuzz targets' gate: each replays its corpus (fuzz/corpus/<target>) and
# then fuzzes for a fixed number of runs from a fixed seed, so that the
# outcome depends on the code only; the per-input time limit is generous for
# a loaded machine. Inputs found go to a private temporary folder, and so
# does everything the targets write; it is removed afterwards.
source "$root/tools/fuzz_common.sh"
fuzz_seed=1
fuzz_runs=300
fuzz_timeout=120
fuzz_one() {  # target; uses fuzz_scratch
  local name=$1 f="$root/build-fuzz/fuzz/$1" log="$root/build-fuzz/$1.log" corpus=()
  [ -d "$root/fuzz/corpus/$name" ] && corpus=("$root/fuzz/corpus/$name")
  mkdir -p "$root/build-fuzz/artifacts"
  (
    fuzz_enter "$fuzz_scratch/$name"
    local common=(-timeout="$fuzz_timeout" -artifact_prefix="$root/build-fuzz/artifacts/$name-")
    if [ ${#corpus[@]} -gt 0 ]; then
      "$f" "${common[@]}" -runs=0 "${corpus[@]}"
    fi
    mkdir -p found
    "$f" "${common[@]}" -seed="$fuzz_seed" -runs="$fuzz_runs" found "${corpus[@]}"
  ) >"$log" 2>&1 || { echo "$name failed:"; tail -40 "$log"; return 1; }
  echo "Fuzzed $name: corpus replayed, $fuzz_runs runs of seed $fuzz_seed"
}

fuzz_all() {
  fuzz_build "$jobs"
  local status=0
  fuzz_scratch=$(mktemp -d)
  fuzz_each "$jobs" fuzz_one $(fuzz_targets) || status=1
  rm -rf "$fuzz_scratch"
  return "$status"
}

run_tests() {  # dir
  (cd "$root/$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
}

cmd=${1:-}
case "$cmd" in
  run)
    install_missing
    configure_build build -DCMAKE_BUILD_TYPE=Release -- qelvan_gui_qt5 regio_relay
    cd "$root/build/bin"
    exec ./qelvan_gui_qt5
    ;;
  test)
    install_missing
    configure_build build -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON
    run_tests build
    if command -v clang++ >/dev/null && [ -n "$(ls "$root"/fuzz/fuzz_*.cpp 2>/dev/null)" ]; then
      fuzz_all
    fi
    configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BENCH=OFF
    run_tests build-asan
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
