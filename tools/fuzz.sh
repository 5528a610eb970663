#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang into build/fuzz and runs them.
#
#   tools/fuzz.sh replay          every target over its checked-in corpus once
#   tools/fuzz.sh run [seconds]   every target in turn for that long (default 60),
#                                 stopping at the first finding
#
# A run mutates a scratch copy of each corpus (build/fuzz/corpus/<target>), so
# the checked-in corpus only changes when a mended finding is added to it by
# hand. A finding is written to build/fuzz/findings/<target>/ and its path
# printed; reproduce it with build/fuzz/bin/fuzz_<target> <path>.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-replay}
seconds=${2:-60}
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DPKX_FUZZ=ON -DPKX_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all

targets=()
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  targets+=("${name#fuzz_}")
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  corpus=tests/fuzz/corpus/$t
  # A target's own libFuzzer flags (tests/fuzz/<name>.options, one a line),
  # and its dictionary of tokens (tests/fuzz/<name>.dict).
  extra=()
  if [ -f "tests/fuzz/$t.options" ]; then mapfile -t extra < <(grep -v '^#' "tests/fuzz/$t.options"); fi
  if [ -f "tests/fuzz/$t.dict" ]; then extra+=(-dict="tests/fuzz/$t.dict"); fi
  if [ "$mode" = replay ]; then
    echo "fuzz: replaying $corpus"
    if ! build/fuzz/bin/fuzz_$t -runs=0 -timeout=60 "$corpus" >"build/fuzz/replay-$t.log" 2>&1; then
      cat "build/fuzz/replay-$t.log"
      echo "fuzz: $t fails on an input of $corpus" >&2
      exit 1
    fi
  else
    scratch=build/fuzz/corpus/$t
    findings=build/fuzz/findings/$t
    mkdir -p "$scratch" "$findings"
    echo "fuzz: $t for $seconds s"
    log=build/fuzz/run-$t.log
    if ! build/fuzz/bin/fuzz_$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        -artifact_prefix="$findings/" "${extra[@]}" "$scratch" "$corpus" >"$log" 2>&1; then
      tail -n 60 "$log"
      found=$(ls -t "$findings" | head -n 1)
      echo "fuzz: $t found a fault; reproducer: $findings/$found" >&2
      echo "fuzz: reproduce with build/fuzz/bin/fuzz_$t $findings/$found" >&2
      exit 1
    fi
    grep -E '^#[0-9]+ +DONE' "$log" | tail -n 1 | sed "s/^/fuzz: $t /" || true
  fi
done
echo "fuzz: ${#targets[@]} targets clean"
