"""pyodbc under unixODBC. usage: pyodbc_client.py DSN"""

import configparser
import os
import socket
import sys
import tempfile
import threading
import unittest
from datetime import date, datetime, time
from decimal import Decimal

import pyodbc

DSN = sys.argv.pop(1)
SQL_ATTR_DRIVER_LOG = 1001

# A column's name, type and value.
COLUMNS = [
    ("id", "BIGINT", 2**53 + 1),
    ("flag", "BIT", True),
    ("ratio", "DOUBLE", 0.1),
    ("price", "NUMERIC(18,4)", Decimal("-12345678901234.5678")),
    ("born", "DATE", date(1815, 12, 10)),
    ("alarm", "TIME", time(23, 59, 58)),
    ("seen", "TIMESTAMP", datetime(2024, 2, 29, 13, 14, 15, 123456)),
    ("name", "VARCHAR(20)", "Zürich 東京 😀"),
    ("blank", "VARCHAR(20)", ""),
    ("page", "VARCHAR(9000)", "é東😀" * 2000),
    ("story", "LONGVARCHAR", "aé東😀" * 50000),
    ("digest", "VARBINARY(4)", b"\x00\xff\x80\x00"),
    ("photo", "LONGVARBINARY", bytes(range(256)) * 1000),
]


def relay_until(code):
    """A port that leads to the data source's server until the client sends a request with this code."""
    data_sources = configparser.ConfigParser()
    data_sources.read(os.environ["ODBCINI"])
    listener = socket.create_server(("127.0.0.1", 0))

    def receive(link, size):
        data = b""
        while len(data) < size and (piece := link.recv(size - len(data))):
            data += piece
        return data

    def back(server, client):
        try:
            while data := server.recv(65536):
                client.sendall(data)
        except OSError:
            pass

    def relay():
        client = listener.accept()[0]
        listener.close()
        server = socket.create_connection(("127.0.0.1", int(data_sources[DSN]["Port"])))
        threading.Thread(target=back, args=(server, client), daemon=True).start()
        # Each block of a request: a header of 14 bytes, whose first two give the length and last two the code.
        while len(header := receive(client, 14)) == 14 and header[12:] != code:
            server.sendall(header + receive(client, int.from_bytes(header[:2], "little")))
        for link in client, server:
            link.shutdown(socket.SHUT_RDWR)
            link.close()

    threading.Thread(target=relay, daemon=True).start()
    return listener.getsockname()[1]


def connect_in_utf8():
    connection = pyodbc.connect(f"DSN={DSN}")
    connection.setencoding("utf-8")
    connection.setdecoding(pyodbc.SQL_CHAR, "utf-8")
    connection.setdecoding(pyodbc.SQL_WCHAR, "utf-8")
    return connection


class PyodbcTest(unittest.TestCase):
    def setUp(self):
        self.connection = connect_in_utf8()
        self.addCleanup(self.connection.close)
        self.cursor = self.connection.cursor()
        self.cursor.execute("DROP TABLE IF EXISTS t")
        self.cursor.execute(f"CREATE TABLE t ({', '.join(f'{name} {kind}' for name, kind, _ in COLUMNS)})")
        self.connection.commit()

    def rows(self, sql, *parameters):
        return [tuple(row) for row in self.cursor.execute(sql, *parameters)]

    def test_values_and_nulls_come_back_as_they_went(self):
        rows = [tuple(value for _, _, value in COLUMNS), (None,) * len(COLUMNS)]
        self.cursor.executemany(f"INSERT INTO t VALUES ({', '.join('?' * len(COLUMNS))})", rows)
        self.assertEqual(self.rows("SELECT * FROM t"), rows)

    def test_rollback_undoes_only_what_was_not_committed(self):
        self.cursor.execute("INSERT INTO t (id) VALUES (?)", 1)
        self.connection.commit()
        self.assertEqual(self.cursor.execute("INSERT INTO t (id) VALUES (?)", 2).rowcount, 1)
        self.connection.rollback()
        self.assertEqual(self.rows("SELECT id FROM t WHERE id > ?", 0), [(1,)])

    def test_a_change_of_no_row_counts_none(self):
        self.cursor.execute("INSERT INTO t (id) VALUES (?)", 1)
        self.assertEqual(self.cursor.execute("UPDATE t SET id = 2 WHERE id = 5").rowcount, 0)
        self.assertEqual(self.cursor.execute("DELETE FROM t WHERE id = ?", 5).rowcount, 0)
        self.assertEqual(self.cursor.execute("UPDATE t SET id = ? WHERE id = ?", 3, 1).rowcount, 1)
        self.assertEqual(self.rows("SELECT id FROM t"), [(3,)])

    def test_catalog(self):
        self.assertEqual([row.table_name for row in self.cursor.tables()], ["t"])
        names = [row.column_name for row in self.cursor.columns("t")]
        self.assertEqual(names, [name for name, _, _ in COLUMNS])

    def test_errors_are_readable_and_leave_the_connection_usable(self):
        with self.assertRaisesRegex(pyodbc.ProgrammingError, "42S02.*nowhere"):
            self.cursor.execute("SELECT * FROM nowhere")
        self.assertEqual(self.rows("SELECT id FROM t"), [])
        with self.assertRaisesRegex(pyodbc.InterfaceError, "28000"):
            pyodbc.connect(f"DSN={DSN};PWD=wrong")

    def test_a_lost_link_is_an_operational_error_from_then_on(self):
        # Class 08, which is what code that reconnects catches: for the call that loses the link, and for
        # every call after it.
        connection = pyodbc.connect(f"DSN={DSN};PORT={relay_until(b'DU')}", autocommit=True)
        self.addCleanup(connection.close)
        for attempt in "lost", "gone":
            with self.subTest(attempt), self.assertRaisesRegex(pyodbc.OperationalError, "08S01"):
                connection.cursor().execute("DELETE FROM t")

    def test_a_cursor_that_lost_its_link_is_told_so_again(self):
        # pyodbc closes the cursor before its next execution; had the close failed, unixODBC would refuse that
        # execution with an invalid cursor state of its own.
        connection = pyodbc.connect(f"DSN={DSN};PORT={relay_until(b'FD')}", autocommit=True)
        self.addCleanup(connection.close)
        cursor = connection.cursor()
        cursor.execute("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 9999) "
                       "SELECT n FROM c")
        for attempt, call in ("lost", cursor.fetchall), ("gone", lambda: cursor.execute("SELECT 1")):
            with self.subTest(attempt), self.assertRaisesRegex(pyodbc.OperationalError, "08S01"):
                call()

    def test_names_and_server_texts_come_back_as_typed(self):
        self.cursor.execute("DROP TABLE IF EXISTS städte")
        self.cursor.execute("CREATE TABLE städte (abcdefgh INTEGER, größe INTEGER)")
        self.connection.commit()
        self.cursor.execute("SELECT abcdefgh, größe FROM städte")
        # unixODBC hands the 8-bit driver's length in bytes on to pyodbc as a count of characters, so a name
        # comes with as many characters more as it has bytes beyond its characters: a NUL, then what pyodbc's
        # buffer held before, here the end of the longer name. Only the first NUL ends it.
        names = [column[0] for column in self.cursor.description]
        self.assertEqual(names[1], "größe\0g")
        self.assertEqual([name.split("\0")[0] for name in names], ["abcdefgh", "größe"])
        # So does a message, here shown with its NUL escaped.
        refusal = r"42S02.*no such table: städte_nicht\\x00 \(30\)"
        with self.assertRaisesRegex(pyodbc.ProgrammingError, refusal):
            self.cursor.execute("SELECT * FROM städte_nicht")

    def test_fast_executemany_with_tracing_on(self):
        # pyodbc binds offsets into rows that it allocates later, with the bind offset set after the binding.
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "trace.log")
            traced = pyodbc.connect(f"DSN={DSN};LOGFILE={trace};LOG=1", autocommit=True)
            try:
                cursor = traced.cursor()
                cursor.fast_executemany = True
                cursor.executemany("INSERT INTO t (id, ratio) VALUES (?, ?)", [(1, 2), (3, 4)])
            finally:
                traced.set_attr(SQL_ATTR_DRIVER_LOG, 0)  # the trace covers all connections of the process
                traced.close()
            with open(trace, encoding="utf-8", errors="replace") as log:
                self.assertIn("SQLBindParameter", log.read())
        self.assertEqual(self.rows("SELECT id, ratio FROM t"), [(1, 2.0), (3, 4.0)])

    def test_fast_executemany_fails_when_the_server_refuses_every_row(self):
        self.cursor.execute("DROP TABLE IF EXISTS k")
        self.cursor.execute("CREATE TABLE k (n INTEGER PRIMARY KEY)")
        self.cursor.execute("INSERT INTO k VALUES (1)")
        self.cursor.execute("INSERT INTO k VALUES (2)")
        self.cursor.fast_executemany = True
        with self.assertRaisesRegex(pyodbc.IntegrityError, "UNIQUE constraint failed"):
            self.cursor.executemany("INSERT INTO k VALUES (?)", [(1,), (2,)])
        self.cursor.executemany("INSERT INTO k VALUES (?)", [(1,), (3,)])  # pyodbc takes a partial success
        self.assertEqual(self.rows("SELECT n FROM k"), [(1,), (2,), (3,)])

    def test_text_and_bytes_in_pieces_make_one_value(self):
        self.cursor.execute("DROP TABLE IF EXISTS p")
        self.cursor.execute("CREATE TABLE p (big VARCHAR(65535), v VARCHAR(1000), b VARBINARY(1000))")
        self.cursor.execute("INSERT INTO p (big) VALUES (?)", "é" * 32768)
        self.connection.maxwrite = 255
        text, data = "Zürich " * 100, bytes(range(256)) * 2
        self.cursor.execute("INSERT INTO p (v, b) VALUES (?, ?)", text, data)
        with self.assertRaisesRegex(pyodbc.Error, "23000"):  # the whole is measured against the column
            self.cursor.execute("INSERT INTO p (v) VALUES (?)", "x" * 1001)
        self.assertEqual(self.rows("SELECT big FROM p WHERE big IS NOT NULL"), [("é" * 32768,)])
        self.assertEqual(self.rows("SELECT v, b FROM p WHERE v IS NOT NULL"), [(text, data)])

    def test_a_query_prepared_once_runs_on_when_its_table_changes(self):
        self.cursor.execute("INSERT INTO t (id) VALUES (?)", 1)
        self.connection.commit()
        query = "SELECT * FROM t WHERE id = ?"
        self.assertEqual(len(self.rows(query, 1)[0]), len(COLUMNS))
        other = connect_in_utf8()
        other.cursor().execute("ALTER TABLE t ADD COLUMN extra INTEGER")
        other.commit()
        other.close()
        # pyodbc prepares the text only once, and is told once that its columns have changed.
        with self.assertRaisesRegex(pyodbc.Error, "Result set mismatch"):
            self.cursor.execute(query, 1)
        self.assertEqual(len(self.rows(query, 1)[0]), len(COLUMNS) + 1)
        self.assertEqual(self.cursor.description[-1][0], "extra")

    def test_two_byte_text_is_refused_and_never_stored(self):
        as_it_comes = pyodbc.connect(f"DSN={DSN}", autocommit=True).cursor()
        fast = connect_in_utf8().cursor()
        fast.connection.autocommit = True
        fast.fast_executemany = True
        for cursor in as_it_comes, fast:
            for column in "name", "story":
                for text in "a", "ab", "abc", "Zürich", "😀", "ab" * 50000:
                    for rows in 1, 3:
                        with self.subTest(fast=cursor is fast, column=column, text=text[:9], rows=rows):
                            with self.assertRaises(pyodbc.Error):
                                cursor.executemany(f"INSERT INTO t ({column}) VALUES (?)", [(text,)] * rows)
        self.assertEqual(self.rows("SELECT name FROM t"), [])


unittest.main()
