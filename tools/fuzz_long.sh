#!/usr/bin/env bash
# Long fuzzing, outside CI. Each fuzz target (all of them, or the ones named)
# fuzzes for the given time from a random seed, starting from its corpus in
# fuzz/corpus/<target>/. Afterwards the inputs it found that reach code the
# corpus does not reach are merged into fuzz/corpus/<target>/ (commit them).
# A crash, a leak or a slow input is kept in build-fuzz/artifacts/ and named
# here: mend the fault, then add the input to the target's corpus with the
# fix, so that CI replays it from then on (./build.sh test replays every
# corpus and fuzzes briefly with a fixed seed).
#   tools/fuzz_long.sh [-t seconds per target] [-j parallel targets] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
parallel=$(nproc)
while getopts "t:j:" option; do
  case "$option" in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) echo "usage: $0 [-t seconds] [-j parallel] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

source "$root/tools/fuzz_common.sh"
fuzz_build "$parallel"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$root/build-fuzz/artifacts"
mkdir -p "$artifacts"

fuzz_long() {  # target
  local name=$1 f="$root/build-fuzz/fuzz/$1" corpus="$root/fuzz/corpus/$1"
  [ -x "$f" ] || { echo "no fuzz target $name" >&2; return 1; }
  mkdir -p "$corpus"
  local log="$root/build-fuzz/$name.long.log" status=0
  (
    fuzz_enter "$scratch/$name"
    mkdir -p found
    "$f" -max_total_time="$seconds" -timeout=25 -artifact_prefix="$artifacts/$name-" found "$corpus"
  ) >"$log" 2>&1 || status=$?
  # What the run found that the corpus lacks joins the corpus.
  local before after
  before=$(find "$corpus" -type f | wc -l)
  (fuzz_enter "$scratch/$name" && "$f" -merge=1 -timeout=25 "$corpus" found) >>"$log" 2>&1 || true
  after=$(find "$corpus" -type f | wc -l)
  if [ "$status" -ne 0 ]; then
    echo "$name: FAILED (see $log); inputs: $(ls "$artifacts" | grep "^$name-" | tr '\n' ' ')"
    return 1
  fi
  echo "$name: $((after - before)) inputs added to fuzz/corpus/$name"
}

fuzz_each "$parallel" fuzz_long "${targets[@]}"
