#!/usr/bin/env bash
# What ./dev demo shows. It runs under with-server.sh.
set -euo pipefail

# The 8-bit driver speaks the locale's encoding, and every Debian system has this locale.
export LC_ALL=C.UTF-8

echo
echo "The server here is a stand-in on SQLite, not a Vexa server."
echo
echo "examples/first_query.c, through iODBC and libvexaodbcw.so:"
echo
"$VEXA_BUILD/bin/first_query"
echo
echo "The same rows in isql, through unixODBC and libvexaodbc.so:"
echo
isql -b -v -c -d'|' vexa <<<'SELECT name, population, greeting FROM cities ORDER BY population DESC'
