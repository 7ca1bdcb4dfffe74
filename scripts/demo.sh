#!/usr/bin/env bash
# The demo, in one command on a fresh machine: installs the Debian packages that are missing,
# builds the project, fills a demo repository (SQLite), registers the modules into a registry
# folder of the demo's own, and runs the host program, which creates an NXLOVDataSource by
# its ProgID, gives it the demo LOV, its logon token and a locale, and prints the schema tree
# that the data source loads from the repository.
#
#   scripts/demo.sh            (OVLOV_DEMO_BUILD names another build folder)
#
# Everything the demo writes stays below the build folder; nothing is registered for the
# user outside it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${OVLOV_DEMO_BUILD:-$root/build/demo}

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" --target ovlov oventerprise ovreportmodel ovprompt ovrepo ovregsvr ovlovhost

# A fresh folder for the demo's registry, repository and token, for this user alone.
run=$build/demo-run
rm -rf "$run"
mkdir -p -m 700 "$run"
export OVLOV_REGISTRY_DIR=$run/registry
repository=$run/repository.db

echo "== Filling the demo repository $repository"
"$build/platform/enterprise/ovrepo" load "$repository" "$root/scripts/demo-repository.txt"
"$build/platform/enterprise/ovrepo" use "$repository" --user

echo "== Registering the modules into $OVLOV_REGISTRY_DIR"
"$build/platform/host/ovregsvr" \
  "$build/ovlov/libovlov.so" \
  "$build/platform/enterprise/liboventerprise.so" \
  "$build/platform/reportmodel/libovreportmodel.so" \
  "$build/platform/prompt/libovprompt.so"

# The demo repository's token (the data source sends it with "SERVER" appended), handed to
# the host in a file, never on a command line.
token_file=$run/logon-token
(umask 077 && printf '%s\n' 'demo-logon-token' > "$token_file")

echo "== Running the host program"
"$build/platform/host/ovlovhost" --definition "oxcuid:///DemoPlacesLOV" \
  --token-file "$token_file" --locale 1033
