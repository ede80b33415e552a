# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail

# install_packages LIST... : one apt-get install of every package of the lists when any is missing.
install_packages() {
  local wanted=() missing=() pkg
  while read -r pkg; do
    [ -n "$pkg" ] && wanted+=("$pkg")
  done < <(cat "$@")
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  # One install of the whole list keeps versions consistent.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${wanted[@]}"
}

# configure DIR [cmake options...]
configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

# build DIR [cmake options...]: configures and builds everything.
build() {
  configure "$@"
  cmake --build "$1"
}

# The time of each stage of a run: `stages_begin` starts the clock, `stage NAME COMMAND...` runs
# one stage, `side_by_side` runs several at once, `print_stages` shows the table. CPU time is the
# user and system time of the finished child processes, read with the shell's own `times` (a
# builtin, so without a subshell that would see none of them).
stages_begin() {
  LC_NUMERIC=C
  stage_file=$(mktemp)
  trap 'rm -f "$stage_file" "$stage_file".*' EXIT
  stage_wall0=$EPOCHREALTIME
  children_cpu
  stage_cpu0="$cpu_user $cpu_sys"
}

# children_cpu: sets cpu_user and cpu_sys to the children's times so far (as `times` prints them).
children_cpu() {
  local file="$stage_file.times.$BASHPID"
  times >"$file"
  { read -r _ _; read -r cpu_user cpu_sys; } <"$file"
}

# stage NAME COMMAND...: runs the command as one row of the table.
stage() {
  local name=$1 wall=$EPOCHREALTIME before
  shift
  children_cpu
  before="$cpu_user $cpu_sys"
  "$@"
  children_cpu
  printf '%s\t%s %s %s %s %s\n' "$name" "$wall" "$EPOCHREALTIME" "$before" "$cpu_user" "$cpu_sys" >>"$stage_file"
}

# side_by_side NAME FUNCTION [NAME FUNCTION...]: the stages at once, each shown when all have ended.
side_by_side() {
  local pids=() n status=0
  while [ $# -gt 0 ]; do
    (stage "$1" "$2") >"$stage_file.${#pids[@]}" 2>&1 &
    pids+=($!)
    shift 2
  done
  for n in "${!pids[@]}"; do
    wait "${pids[$n]}" || status=1
    cat "$stage_file.$n"
  done
  return "$status"
}

# print_stages: the table of the stages so far, in the order they ended, and the whole run's total.
print_stages() {
  children_cpu
  printf '%s\t%s %s %s %s %s\n' "total" "$stage_wall0" "$EPOCHREALTIME" "$stage_cpu0" "$cpu_user" "$cpu_sys" >>"$stage_file"
  awk -F'\t' '
    function s(t, p) { split(t, p, "m"); return p[1] * 60 + p[2] }
    BEGIN { printf "\n%-26s %9s %12s %10s %10s\n", "stage", "wall", "CPU", "user", "system" }
    {
      split($2, v, " ")
      user = s(v[5]) - s(v[3]); sys = s(v[6]) - s(v[4])
      printf "%-26s %7.1f s %7.1f min %8.1f s %8.1f s\n", $1, v[2] - v[1], (user + sys) / 60, user, sys
    }' "$stage_file"
}
