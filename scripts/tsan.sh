#!/usr/bin/env bash
# Builds the tests that run threads of their own (ctest label "threaded") with ThreadSanitizer
# into build/tsan, and runs them; the first race reported fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVLOV_WERROR=ON -DOVLOV_TSAN=ON
cmake --build build/tsan -j "$jobs" --target ovlov_threaded_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
(cd build/tsan && ctest -L threaded --output-on-failure -j "$jobs" --timeout 600)
echo "the threaded tests passed under ThreadSanitizer"
