# Perl's DBD::ODBC under unixODBC. usage: dbd_odbc.pl DSN
use strict;
use warnings;

use DBI qw(:sql_types);
use Test::More;

my $db = DBI->connect("dbi:ODBC:$ARGV[0]", 'demo', 'demo',
    {RaiseError => 1, PrintError => 0, AutoCommit => 0, LongReadLen => 1_000_000});

$db->do('CREATE TABLE t (id INTEGER, name VARCHAR(20), price NUMERIC(18,4), born DATE, seen TIMESTAMP,'
    . ' story LONGVARCHAR)');

# Without "use utf8" these texts are bytes, in the locale's encoding.
my @rows = (
    [1, 'Zürich 東京 😀', '-12345678901234.5678', '1815-12-10', '2024-02-29 13:14:15.123456', 'aé東😀' x 50_000],
    [2, (undef) x 5],
);
my $insert = $db->prepare('INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)');
$insert->execute(@$_) for @rows;
$db->commit;
is_deeply($db->selectall_arrayref('SELECT * FROM t ORDER BY id'), \@rows, 'values and NULLs come back');

is($db->do('DELETE FROM t WHERE id > ?', undef, 0), 2, 'a delete counts its rows');
is($db->do('DELETE FROM t WHERE id > ?', undef, 0), '0E0', 'a delete of no row counts none');
is($db->do('UPDATE t SET id = 1 WHERE id < 0'), '0E0', 'and so does an update');
$db->rollback;
is($db->selectrow_array('SELECT COUNT(*) FROM t'), 2, 'a rollback restores them');

is_deeply([map { $_->[3] } @{$db->column_info(undef, undef, 't', '%')->fetchall_arrayref}],
    [qw(id name price born seen story)], 'the catalog lists the columns');

# Perl reads a DOUBLE as text into a buffer of its display size.
my @doubles = (1.5e300, -1e-300, 0.1, 123.25, 1.5e23);
$db->do('CREATE TABLE d (x DOUBLE)');
$db->do('INSERT INTO d VALUES (?)', undef, $_) for @doubles;
is_deeply([map { $_->[0] + 0 } @{$db->selectall_arrayref('SELECT x FROM d')}], \@doubles,
    'every double comes back as the same number');

ok(!eval { $db->do('SELECT * FROM nowhere') }, 'bad SQL fails');
is($db->state, '42S02', 'with its SQLSTATE');
like($db->errstr, qr/nowhere/, "and the server's text");

$db->rollback;
$db->disconnect;
done_testing;
