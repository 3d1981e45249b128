# isql under unixODBC. It has no parameters, but the driver turns its literals into some. usage: isql.sh DSN
set -euo pipefail
dsn=$1

# expect OUTPUT <<< STATEMENTS
expect() { diff <(echo "$1") <(isql -b -n -v -3 -d'|' -L9000 "$dsn" 2>&1); }

long=$(printf 'Grüße %.0s' {1..1000}) # isql reads lines of up to 9000 bytes

expect "1|Zürich 東京 😀|1234.50|2024-02-29|2024-02-29 13:14:15.123456
2||||
$long" <<SQL
CREATE TABLE t (id INTEGER, name VARCHAR(20), price NUMERIC(10,2), born DATE, seen TIMESTAMP,
  story LONGVARCHAR);
INSERT INTO t VALUES (1, 'Zürich 東京 😀', 1234.5, '2024-02-29', '2024-02-29 13:14:15.123456', '$long');
INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, NULL);
SELECT id, name, price, born, seen FROM t ORDER BY id;
SELECT story FROM t WHERE id = 1;
SQL

expect $'0\n2' <<'SQL'
\noac
DELETE FROM t;
SELECT COUNT(*) FROM t;
\rollback
SELECT COUNT(*) FROM t;
\ac
SQL

expect '|main|t|TABLE|' <<<'\tables'

expect "[42S02][Vexa ODBC][State : 42S02][Native Code 30]
[libvexaodbc${dsn#vexa}.so]
no such table: nowhere
[ISQL]ERROR: Could not SQLPrepare" <<<'SELECT * FROM nowhere;'

# In a Latin-1 locale the same row comes in Latin-1.
(
  export LC_ALL=en_US.ISO-8859-1
  expect $'Z\xFCrich ?? ?' <<<'SELECT name FROM t WHERE id = 1;'
)
