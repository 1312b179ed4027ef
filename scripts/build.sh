#!/usr/bin/env bash
# Builds the program, its tests and its manual pages in build/. Arguments are options for
# CMake's configure step (the CI passes -DYANZHOU_WERROR=ON); the build folder keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# ccache, where installed, makes rebuilds of other checkouts of the tree cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
