#!/usr/bin/env bash
# The demo, in one command on a fresh machine: installs the Debian packages that are missing,
# builds the project, fills a demo repository (SQLite) and the stand-in Java server's data
# file, registers the modules into a registry folder of the demo's own, and runs the host
# program through a full request: the schema of the demo list, the values of its first level,
# those of the second for a value of the first, a data source saved into a document and
# loaded back for the third level, then a list whose database needs a logon (the host shows
# the "Logon:" group and answers it), a scheduled list served by the page server from the
# stored result of its newest successful run, the report data source over the same data (its
# query definition and levels from scripts/demo-report.txt), and the failures a user meets,
# each with its own exit status.
#
#   scripts/demo.sh            (OVLOV_DEMO_BUILD names another build folder)
#
# Everything the demo writes stays below the build folder; nothing is registered for the
# user outside it. The secrets (the logon token, the demo password) are handed to the host in
# files readable by the user alone, never on a command line.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${OVLOV_DEMO_BUILD:-$root/build/demo}

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" --target ovlov oventerprise ovreportmodel ovreportengine ovprompt \
  ovxmlser msxmldom ovrepo ovregsvr ovlovhost javaserver_standin ovstandin-data

# A fresh folder for the demo's registry, repository, data and secrets, for this user alone.
run=$build/demo-run
rm -rf "$run"
mkdir -p -m 700 "$run" "$run/ior"
export OVLOV_REGISTRY_DIR=$run/registry
repository=$run/repository.db

echo "== Filling the demo repository $repository"
"$build/platform/enterprise/ovrepo" load "$repository" "$root/scripts/demo-repository.txt"
"$build/platform/enterprise/ovrepo" use "$repository" --user

echo "== Making the stand-in Java server's data file and server list"
"$build/platform/javaserver/ovstandin-data" "$run/places.db" "$root/scripts/demo-places.sql"
cp "$root/scripts/demo-servers.txt" "$run/servers.txt"
export JAVASERVER_STANDIN_SERVERS=$run/servers.txt
# The report engine reads the report data source's tables from the same servers.
export OVREPORTENGINE_SERVERS=$run/servers.txt

# The launcher's configuration: the stand-in's folder as the Java runtime, the IOR files in
# a folder of the demo's own.
cat > "$run/OVConfig.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Configuration>
  <Javaserver-configuration>
    <DataDriverCommon>
      <JavaDir>$build/platform/javaserver/bin</JavaDir>
      <IORFileLocation>$run/ior</IORFileLocation>
    </DataDriverCommon>
  </Javaserver-configuration>
</Configuration>
EOF
export OVConfig11=$run/OVConfig.xml

echo "== Registering the modules into $OVLOV_REGISTRY_DIR"
"$build/platform/host/ovregsvr" \
  "$build/ovlov/libovlov.so" \
  "$build/platform/enterprise/liboventerprise.so" \
  "$build/platform/reportmodel/libovreportmodel.so" \
  "$build/platform/reportengine/libovreportengine.so" \
  "$build/platform/prompt/libovprompt.so" \
  "$build/platform/xmlserial/libovxmlser.so" \
  "$build/platform/msxml/libmsxmldom.so"

# The demo repository's token (the data source sends it with "SERVER" appended) and the
# answer to the vault's password prompt, in files for this user alone.
token_file=$run/logon-token
answers_file=$run/vault-answers
(umask 077 &&
  printf '%s\n' 'demo-logon-token' > "$token_file" &&
  printf '%s\n' '# Answers to the prompts of the logon to the server "vault".' \
    'Password=demo-password' > "$answers_file" &&
  printf '%s\n' 'Password=not-the-password' > "$run/wrong-answers" &&
  printf '%s\n' 'not-a-known-token' > "$run/wrong-token")

host=$build/platform/host/ovlovhost
# The host runs without a terminal here, as in CI: it takes the answers from the options
# and the answers file.
places=(--definition "oxcuid:///DemoPlacesLOV" --token-file "$token_file" --locale 1033)
vault=(--definition "oxcuid:///DemoVaultLOV" --token-file "$token_file"
  --answer "User Name=demo" --answers-file "$answers_file")

echo "== The schema of the demo list"
"$host" "${places[@]}" </dev/null

echo "== Its first level"
"$host" "${places[@]}" --level Country </dev/null

echo "== The second level for the country France, saved into a document"
"$host" "${places[@]}" --level Region --choose Country=France \
  --save "$run/places-document.xml" </dev/null
if grep -q 'demo-logon-token' "$run/places-document.xml"; then
  echo "demo: the document holds the token in clear" >&2
  exit 1
fi

echo "== The document loaded back: the third level for France, Bretagne"
"$host" --load "$run/places-document.xml" --level City \
  --choose Country=France --choose Region=Bretagne </dev/null

echo "== A list whose database needs a logon: the cities of Germany"
"$host" "${vault[@]}" --level City --choose Country=Germany </dev/null

echo "== A list the platform runs on a schedule, served by the page server from its newest good run"
"$host" --definition "oxcuid:///DemoScheduledCountriesLOV" --token-file "$token_file" \
  --locale 1033 --level Country </dev/null

echo "== The report data source over the same data"
report=(--report-definition "$root/scripts/demo-report.txt" --locale 1033)
"$host" "${report[@]}" --level Country </dev/null
"$host" "${report[@]}" --level Region --choose Country=Spain </dev/null

# A failure of the host with the exit status it must give.
expect_status() {
  local expected=$1 status=0
  shift
  "$@" </dev/null || status=$?
  echo "(exit status $status)"
  if [ "$status" -ne "$expected" ]; then
    echo "demo: expected exit status $expected, got $status" >&2
    exit 1
  fi
}

echo "== Failures as a user meets them"
echo "-- a list the repository does not have"
expect_status 3 "$host" --definition "oxcuid:///NoSuchLOV" --token-file "$token_file" \
  --level Country
echo "-- a logon token the repository refuses"
expect_status 4 "$host" --definition "oxcuid:///DemoPlacesLOV" --token-file "$run/wrong-token" \
  --level Country
echo "-- the vault's logon without an answer for its password"
expect_status 5 "$host" --definition "oxcuid:///DemoVaultLOV" --token-file "$token_file" \
  --answer "User Name=demo" --level Country
echo "-- the vault's logon with a wrong password"
expect_status 6 "$host" --definition "oxcuid:///DemoVaultLOV" --token-file "$token_file" \
  --answer "User Name=demo" --answers-file "$run/wrong-answers" --level Country
echo "== The demo ran through"
