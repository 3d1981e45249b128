"""Qt's ODBC plugin under unixODBC, through PyQt5. usage: qt_client.py DSN"""

import sys
import unittest

from PyQt5.QtCore import QCoreApplication
from PyQt5.QtSql import QSqlDatabase, QSqlQuery, QSqlQueryModel

DSN = sys.argv.pop(1)
ROWS = 50
APPLICATION = QCoreApplication(sys.argv)


class QtTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Qt puts "DSN=" in front of the name, so further keys follow it.
        cls.db = QSqlDatabase.addDatabase("QODBC")
        cls.db.setDatabaseName(f"{DSN};Static Cursors=1")
        cls.db.setUserName("demo")
        cls.db.setPassword("demo")
        assert cls.db.open(), cls.db.lastError().text()
        query = QSqlQuery(cls.db)
        assert query.exec_("CREATE TABLE t (n INTEGER)"), query.lastError().text()
        for n in range(1, ROWS + 1):
            assert query.exec_(f"INSERT INTO t VALUES ({n})"), query.lastError().text()

    def scrollable(self):
        query = QSqlQuery(self.db)
        query.setForwardOnly(False)
        self.assertTrue(query.exec_("SELECT n FROM t ORDER BY n"), query.lastError().text())
        return query

    def test_a_scrollable_query_knows_where_it_stands(self):
        query = self.scrollable()
        self.assertTrue(query.last())
        self.assertEqual((query.at(), query.value(0)), (ROWS - 1, ROWS))
        self.assertTrue(query.previous())
        self.assertEqual((query.at(), query.value(0)), (ROWS - 2, ROWS - 1))
        self.assertTrue(query.seek(1))
        self.assertEqual((query.at(), query.value(0)), (1, 2))
        self.assertTrue(query.first())
        self.assertEqual((query.at(), query.value(0)), (0, 1))

    def test_the_usual_count_counts_every_row(self):
        query = self.scrollable()
        query.last()
        self.assertEqual(query.at() + 1, ROWS)

    def test_a_model_reads_every_row(self):
        model = QSqlQueryModel()
        model.setQuery("SELECT n FROM t ORDER BY n", self.db)
        self.assertEqual(model.lastError().text(), "")
        self.assertEqual(model.rowCount(), ROWS)
        self.assertEqual(model.data(model.index(ROWS - 1, 0)), ROWS)


if __name__ == "__main__":
    unittest.main()
