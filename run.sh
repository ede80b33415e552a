#!/usr/bin/env bash
# Installs what is missing, builds, builds the program folder and starts the game.
cd "$(dirname "$0")"
source tools/common.sh
install_packages
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ! -x build/game/brambleton ]; then
  echo "Everything built; the game itself is not built yet."
  exit 0
fi
exec build/game/brambleton "$@"
