# Installs into a scratch prefix, and uses what was installed as the README says. usage: install.sh CMAKE
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# A named component keeps this from overwriting install_manifest.txt, the record of a real installation.
"$1" --install "$VEXA_BUILD" --prefix "$prefix" --component Unspecified

diff - <(find "$prefix" -type f -printf '%P\n' | sort) <<TEXT
include/vexa/cpp_binding.h
include/vexa/vexaodbc.h
lib/libvexaodbc.so
lib/libvexaodbcr.so
lib/libvexaodbcw.so
share/vexa/odbc.ini
share/vexa/odbcinst.ini
TEXT

# The headers need nothing from the source tree.
cc -fsyntax-only -x c "$prefix/include/vexa/vexaodbc.h"
c++ -fsyntax-only -x c++ -I"$prefix/include" - <<<'#include <vexa/cpp_binding.h>'

# The samples lack only the port and the user.
port=$(sed -n '/^Port = /{s///p;q}' "$ODBCINI")
export ODBCSYSINI=$prefix/share/vexa ODBCINI=$prefix/share/vexa/odbc.ini
sed -i "s/^Port = .*/Port = $port\nUID = demo\nPassword = demo/" "$ODBCINI"

"$VEXA_BUILD/bin/first_query"
login="HOST=localhost;PORT=$port;UID=demo;PWD=demo"
for connection in DSN=vexa "DRIVER=Vexa;$login" "DRIVER=Vexa R;$login"; do
  diff - <(isql -b -v -d, -k "$connection" <<<'SELECT COUNT(*) FROM cities') <<<3
done
grep -Fx "Driver = $prefix/lib/libvexaodbcw.so" "$ODBCSYSINI/odbcinst.ini"
