#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer builds (the latter with the fuzz
# targets) and the physics-only builds, runs every test, and ends with the time of each stage.
cd "$(dirname "$0")"
source tools/common.sh
install_packages tools/packages.txt tools/packages-test.txt
stages_begin
jobs=$(nproc)

stage "normal build" build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMBLETON_TESTS=ON
# One clang build with the sanitizers serves both the sanitizer tests and the fuzz targets.
stage "sanitizer build" build build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DBRAMBLETON_SANITIZE=ON -DBRAMBLETON_FUZZ=ON

# The physics tests alone from g++ -O0 and clang++ -O0 and -O2 (the normal build is g++ -O2):
# every one must give the same scenario hashes. The three small builds run side by side.
physics_gcc_O0() { build build-physics-gcc-O0 -DCMAKE_BUILD_TYPE=Debug -DBRAMBLETON_PHYSICS_CHECK=ON; }
physics_clang_O0() {
  build build-physics-clang-O0 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DBRAMBLETON_PHYSICS_CHECK=ON
}
physics_clang_O2() {
  build build-physics-clang-O2 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMBLETON_PHYSICS_CHECK=ON
}
side_by_side "physics build g++ -O0" physics_gcc_O0 "physics build clang -O0" physics_clang_O0 \
  "physics build clang -O2" physics_clang_O2

# Each fuzz target for a fixed, seeded number of runs, from its seed corpus when it has one; the
# targets run side by side, as many as there are cores. No one input may take longer than
# fuzz_timeout seconds: one that hangs fails the run at once, with the target's name.
fuzz_runs=${FUZZ_RUNS:-20000}
fuzz_timeout=${FUZZ_TIMEOUT:-10}
fuzz_one() {
  local name=${1##*/fuzz_} corpus=() work
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  work=$(mktemp -d)
  # An input that fails is kept under build-asan/fuzz-failures/, not in the source tree.
  mkdir -p build-asan/fuzz-failures
  if ! "$1" -seed=1 -runs="$fuzz_runs" -max_len=65536 -rss_limit_mb=2048 -timeout="$fuzz_timeout" \
       -artifact_prefix="build-asan/fuzz-failures/$name-" -print_final_stats=0 "$work" "${corpus[@]}" \
       >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    echo "fuzz target $name failed"
    rm -rf "$work" "$work.log"
    return 1
  fi
  echo "fuzz $name: $fuzz_runs runs"
  rm -rf "$work" "$work.log"
}
fuzz_all() {
  local f running=0 failed=0
  for f in build-asan/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$f" &
    running=$((running + 1))
  done
  for ((; running > 0; running--)); do
    wait -n || failed=1
  done
  return "$failed"
}

physics_tests() {
  local dir
  for dir in build-physics-gcc-O0 build-physics-clang-O0 build-physics-clang-O2; do
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  done
}
sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}
normal_tests() { ctest --test-dir build --output-on-failure -j "$jobs"; }
stage "physics tests" physics_tests
# The fuzz runs keep only a few cores busy for most of their time, and the sanitizer tests wait
# for windows and servers for much of theirs: the two go side by side. The normal tests follow,
# alone.
side_by_side "fuzz runs" fuzz_all "sanitizer tests" sanitizer_tests
stage "normal tests" normal_tests

print_stages
