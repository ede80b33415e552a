#!/usr/bin/env bash
# Installs what playing needs when it is missing, builds the game and its program folder (and
# mkdata, which makes the folder), and starts the game.
cd "$(dirname "$0")"
source tools/common.sh
install_packages tools/packages.txt
# build/ keeps the configuration it has (./test.sh's, with the tests): only a new one is made
# without them.
[ -f build/build.ninja ] || configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAMBLETON_TESTS=OFF
cmake --build build --target brambleton gamedata
exec build/game/brambleton "$@"
