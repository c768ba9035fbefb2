# Sourced by build.sh and tools/fuzz_long.sh (after setting root): the fuzz
# targets' build and the surroundings every fuzz run shares.

# Builds the libFuzzer targets (fuzz/fuzz_*.cpp) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/.
fuzz_build() {  # jobs
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_BENCH=OFF -DQV_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$root/build-fuzz" -j "$1" --target qv_fuzz_all
}

# The names of the built fuzz targets.
fuzz_targets() {
  local f
  for f in "$root"/build-fuzz/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] && basename "$f"
  done
  return 0
}

# For a subshell that runs a target: its own working and temporary folder
# (whatever it writes stays there), leak checks with the suppressions of
# the system's libraries. The folder's last part is the target's name.
fuzz_enter() {  # folder
  mkdir -p "$1"
  cd "$1"
  export TMPDIR="$1"
  export ASAN_OPTIONS=detect_leaks=1
  # Qt's JSON parser loses memory of its own, and Qt is built without frame
  # pointers: only whole allocation stacks reach its frames for the
  # suppression to match. They make every allocation several times slower,
  # so only the target that parses JSON takes them.
  case "$(basename "$1")" in
    fuzz_sensor_json_file) ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0 ;;
  esac
  export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
}

# Runs "function target" for every target, at most `parallel` at a time;
# fails when any of them failed.
fuzz_each() {  # parallel function targets...
  local parallel=$1 function=$2 status=0 running=0 target
  shift 2
  for target in "$@"; do
    if [ "$running" -ge "$parallel" ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
    "$function" "$target" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
  return "$status"
}
