#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer builds (the latter with the fuzz
# targets) and the physics-only builds, runs every test.
cd "$(dirname "$0")"
source tools/common.sh
install_packages tools/packages.txt tools/packages-test.txt
jobs=$(nproc)

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMBLETON_TESTS=ON
# One clang build with the sanitizers serves both the sanitizer tests and the fuzz targets.
build build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DBRAMBLETON_SANITIZE=ON -DBRAMBLETON_FUZZ=ON
# The physics tests alone from g++ -O0 and clang++ -O0 and -O2 (the normal build is g++ -O2):
# every one must give the same scenario hashes.
physics_checks=(build-physics-gcc-O0 build-physics-clang-O0 build-physics-clang-O2)
build build-physics-gcc-O0 -DCMAKE_BUILD_TYPE=Debug -DBRAMBLETON_PHYSICS_CHECK=ON
build build-physics-clang-O0 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DBRAMBLETON_PHYSICS_CHECK=ON
build build-physics-clang-O2 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMBLETON_PHYSICS_CHECK=ON

# Each fuzz target for a fixed, seeded number of runs, from its seed corpus when it has one.
fuzz_runs=${FUZZ_RUNS:-20000}
for f in build-asan/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=${f##*/fuzz_}
  corpus=()
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  echo "fuzz $name: $fuzz_runs runs"
  work=$(mktemp -d)
  if ! "$f" -seed=1 -runs="$fuzz_runs" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 \
       "$work" "${corpus[@]}" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    echo "fuzz target $name failed"
    exit 1
  fi
  rm -rf "$work" "$work.log"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
for dir in "${physics_checks[@]}"; do
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
ctest --test-dir build-asan --output-on-failure -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
