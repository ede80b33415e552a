#!/usr/bin/env bash
# Line and branch coverage of the product folders under the whole test suite: a clang build with
# source-based coverage (build-cov by default), every test under ctest, then the report of
# foundation, graphics, game, gui, frontend and platform (tests, tools, bench and fuzz left out)
# and a table of lines and branches by folder, tools included.
#   tools/coverage.sh [BUILD_DIR below the tree]     JOBS=N sets ctest's parallel jobs (default: nproc)
# The merged profile stays in BUILD_DIR/coverage.profdata and the objects in BUILD_DIR/objects.txt
# for further llvm-cov runs (show, export).
cd "$(dirname "$0")/.."
source tools/common.sh
dir=${1:-build-cov}
jobs=${JOBS:-$(nproc)}
llvm_profdata=${LLVM_PROFDATA:-llvm-profdata-14}
llvm_cov=${LLVM_COV:-llvm-cov-14}
product=(foundation graphics game gui frontend platform)

flags="-fprofile-instr-generate -fcoverage-mapping"
# Sources recorded by their absolute names, which the report below matches (ccache with a base_dir
# would make them relative to the build folder).
export CCACHE_BASEDIR=
# Programs run by the build itself (mkdata) write their profiles apart from the tests' ones.
mkdir -p "$dir"
export LLVM_PROFILE_FILE="$PWD/$dir/build-profiles/%p-%m.profraw"
build "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRAMBLETON_TESTS=ON -DBRAMBLETON_SANITIZE=OFF -DBRAMBLETON_FUZZ=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags"

# One profile per process, the game started by a test and a child that dropped its privileges
# among them (hence a folder anyone may write to).
profiles="$PWD/$dir/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
chmod 1777 "$profiles"
status=0
LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=$?

"$llvm_profdata" merge -sparse "$profiles"/*.profraw -o "$dir/coverage.profdata"
# Every program of the build that holds product code: the test programs, the game and the tools.
find "$dir" -path "$dir/CMakeFiles" -prune -o -type f -perm -u+x -name 'test_*' -print | sort >"$dir/objects.txt"
{ [ -x "$dir/game/brambleton" ] && echo "$dir/game/brambleton"; find "$dir/tools" -maxdepth 1 -type f -perm -u+x | sort; } >>"$dir/objects.txt"
mapfile -t objects <"$dir/objects.txt"
args=("${objects[0]}")
for obj in "${objects[@]:1}"; do
  args+=(-object "$obj")
done
# llvm-cov 14 does not filter by folder: the report ignores, by name, what lies outside the tree
# and in every folder of it but the product's.
quote() { printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g'; }
others=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' | grep -vxF -f <(printf '%s\n' "${product[@]}") |
  while read -r name; do quote "$name"; echo; done | paste -sd '|')
"$llvm_cov" report "${args[@]}" -instr-profile="$dir/coverage.profdata" \
  -ignore-filename-regex="^$(quote "$PWD")/($others)/" -ignore-filename-regex="^/usr/"

# Lines and branches by folder, tools/ among them (its writers and programs, outside the total
# above). The report names files below their common prefix, the root of the tree.
others=$(printf '%s' "$others" | tr '|' '\n' | grep -vx tools | paste -sd '|')
echo
echo "Folder        Lines  Missed   Cover   Branches  Missed   Cover"
"$llvm_cov" report "${args[@]}" -instr-profile="$dir/coverage.profdata" \
  -ignore-filename-regex="^$(quote "$PWD")/($others)/" -ignore-filename-regex="^/usr/" 2>/dev/null |
  awk -v root="$PWD/" 'NF == 13 && $1 != "Filename" && $1 != "TOTAL" {
      name = index($1, root) == 1 ? substr($1, length(root) + 1) : $1
      split(name, part, "/")
      lines[part[1]] += $8; linesMissed[part[1]] += $9; branches[part[1]] += $11; branchesMissed[part[1]] += $12
    }
    function percent(all, missed) { return all ? sprintf("%6.2f%%", 100 * (all - missed) / all) : "      -" }
    END {
      for (folder in lines)
        printf "%-12s %6d %7d %s %10d %7d %s\n", folder "/", lines[folder], linesMissed[folder],
          percent(lines[folder], linesMissed[folder]), branches[folder], branchesMissed[folder],
          percent(branches[folder], branchesMissed[folder])
    }' | sort
[ "$status" -eq 0 ] || echo "coverage.sh: some tests failed (ctest status $status); the figures above include them"
exit "$status"
