#!/usr/bin/env bash
# Runs a command beside a stand-in server with an empty database, and stops the server afterwards.
#
#     examples/with-server.sh isql vexa
#
# The command finds three data sources in a scratch odbc.ini: vexa (libvexaodbc), vexar (libvexaodbcr) and
# vexaw (libvexaodbcw). VEXA_BUILD names the build folder when it is not build/, and VEXA_SERVER_OPTIONS
# holds options for the server, such as --fast-insert.
set -euo pipefail
(($#)) || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

build=$(realpath "${VEXA_BUILD:-$(dirname "$0")/../build}")
[[ -x $build/bin/vexa-test-server ]] || { echo "$0: run ./dev demo first" >&2; exit 2; }
scratch=$(mktemp -d)

# The server ends when its standard input closes, so it does not outlive this script even after a kill -9.
read -ra server_options <<<"${VEXA_SERVER_OPTIONS-}"
coproc server { exec "$build/bin/vexa-test-server" "${server_options[@]}"; }
server_input=${server[1]}
trap 'exec {server_input}>&-; wait; rm -rf "$scratch"' EXIT
read -r port <&"${server[0]}"

for suffix in '' r w; do
  cat <<TEXT
[vexa$suffix]
Driver = $build/lib/libvexaodbc$suffix.so
Host = 127.0.0.1
Port = $port
Namespace = USER
UID = demo
Password = demo

TEXT
done >"$scratch/odbc.ini"

VEXA_BUILD=$build ODBCINI=$scratch/odbc.ini ODBCSYSINI=$scratch "$@"
