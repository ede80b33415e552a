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
