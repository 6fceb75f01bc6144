/*
 * Checks SQLiteUtil on small real databases: how rows become text, how failures, locks and stops
 * are told, and which paths are refused. The tests share one instance, so they open it by path and
 * access, work on it and close it before counting rows in the file. The calls differ in what they
 * tell: queryDBData() gives just rows, execSQL() adds success or error, and run() also says
 * whether the statement could be prepared and how many rows it changed.
 */
#include "engines/privacy/SQLiteUtil.h"

#include "PrivacyFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace privacyfixtures;
using Access = SQLiteUtil::Access;

class SQLiteUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lock test waits this long for a statement to give up.
        SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50));
        path = dir.path() + "/places.db";
        // Both tables have columns id and url, and visits.url holds the id of a urls row: visit 10
        // belongs to b.test and visit 11 to a.test. The join test needs these repeated names.
        makeDatabase(path,
                     "create table urls(id integer primary key, url text, title text);"
                     "create table visits(id integer primary key, url integer, visit_time integer, note blob);"
                     "insert into urls values(1, 'https://a.test', null), (2, 'https://b.test', 'B');"
                     "insert into visits values(10, 2, 5, x'41420043'), (11, 1, 6, null);");
    }
    // Closes the shared connection even when an ASSERT ended the test early. It runs before dir is
    // destroyed, so the file is closed before its folder goes.
    void TearDown() override { db.closeDB(); }

    QTemporaryDir dir;
    QString path;
    SQLiteUtil &db = SQLiteUtil::instance();
};

TEST_F(SQLiteUtilTest, JoinRowsKeepTheLaterColumnOfARepeatedName)
{
    ASSERT_TRUE(db.openDB(path, Access::ReadOnly));
    const auto rows =
        db.queryDBData("select * from visits inner join urls on visits.url = urls.id order by visit_time");
    ASSERT_EQ(rows.size(), 2);
    // A row is keyed by column name alone, so the visit's own id 10 is overwritten by the 2 from
    // urls. A query that needs both has to rename one.
    EXPECT_EQ(rows[0].value("id"), "2") << "the id of urls, the later table";
    EXPECT_EQ(rows[0].value("visit_time"), "5");
    EXPECT_EQ(rows[0].value("title"), "B");
    // The stored bytes are 41 42 00 43; the last one lies behind the zero and is lost.
    EXPECT_EQ(rows[0].value("note"), "AB") << "a blob reads up to its first zero byte";
    // value() gives an empty text for an absent key too, so contains() is what shows that the NULL
    // column is really in the row.
    EXPECT_TRUE(rows[1].contains("title"));
    EXPECT_EQ(rows[1].value("title"), "") << "NULL reads as the empty text";
    EXPECT_TRUE(db.closeDB(path, true));
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SQLiteUtilTest, EmptyOrFailingStatementsGiveNoRowsAndError)
{
    ASSERT_TRUE(db.openDB(path, Access::ReadWrite));
    EXPECT_TRUE(db.queryDBData("").isEmpty());
    // The same empty list as for a query without matches, so a caller that must tell failure from
    // absence cannot go by the rows.
    EXPECT_TRUE(db.queryDBData("select * from missing").isEmpty());
    const auto result = db.execSQL("delete from missing;");
    EXPECT_EQ(result, (SQLiteUtil::ExecResult{{false, "Error"}}));
    EXPECT_FALSE(SQLiteUtil::succeeded(result));
    EXPECT_TRUE(db.closeDB(path, false));
}

TEST_F(SQLiteUtilTest, BoundValuesAreComparedNeverReadAsStatement)
{
    ASSERT_TRUE(db.openDB(path, Access::ReadWrite));
    // Pasted between quotes, this text would turn the condition into url = 'x' or '1'='1' and
    // delete both rows. Bound, it is one long value that matches no row, and a delete without
    // matches still counts as success.
    const auto hostile = db.execSQL("delete from urls where url = ?;", {QString("x' or '1'='1")});
    EXPECT_EQ(hostile, (SQLiteUtil::ExecResult{{true, ""}}));
    EXPECT_TRUE(db.closeDB());
    EXPECT_EQ(countRows(path, "urls"), 2) << "the quote is part of the value";

    ASSERT_TRUE(db.openDB(path, Access::ReadWrite));
    EXPECT_TRUE(SQLiteUtil::succeeded(db.execSQL("delete from visits where visit_time = ?;", {qint64(6)})));
    // SQLite itself treats an unbound placeholder as NULL, so the statement would run, match
    // nothing and look successful. The missing value is therefore reported as a failure.
    EXPECT_FALSE(SQLiteUtil::succeeded(db.execSQL("delete from visits where id = ? and url = ?;", {qint64(10)})))
        << "every placeholder needs its value";
    EXPECT_TRUE(db.closeDB());
    // Visit 11 went with visit_time 6; visit 10 is still there because the incomplete statement
    // did not run.
    EXPECT_EQ(countRows(path, "visits"), 1);
    EXPECT_EQ(countRows(path, "visits", "visit_time = 6"), 0);
}

TEST_F(SQLiteUtilTest, ReadOnlyConnectionRefusesChanges)
{
    ASSERT_TRUE(db.openDB(path, Access::ReadOnly));
    EXPECT_FALSE(SQLiteUtil::succeeded(db.execSQL("delete from visits;")));
    EXPECT_TRUE(db.closeDB());
    EXPECT_EQ(countRows(path, "visits"), 2);
}

struct MissingCase {
    const char *name;
    Access access;
};

// Does without SQLiteUtilTest's database, since the folder has to start out empty.
class SQLiteUtilOpenTest : public ::testing::TestWithParam<MissingCase>
{};

TEST_P(SQLiteUtilOpenTest, NothingIsCreatedOrOpenedWhereNoDatabaseIs)
{
    QTemporaryDir dir;
    SQLiteUtil &db = SQLiteUtil::instance();
    const QString missing = dir.path() + "/" + GetParam().name;
    EXPECT_FALSE(db.openDB(missing, GetParam().access));
    EXPECT_FALSE(db.isOpen());
    // SQLite can create a database while opening it, so a refused open is not enough: the folder
    // must also have stayed empty.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no file may appear";
    EXPECT_FALSE(db.openDB("", GetParam().access)) << "the empty path would be a temporary database";
    // As a URI this would ask SQLite to create the file in the same folder, which is why the
    // folder is checked once more below.
    EXPECT_FALSE(db.openDB("file:" + missing + "?mode=rwc", GetParam().access)) << "no URI is read";
    EXPECT_FALSE(db.openDB("relative.db", GetParam().access));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // A relative path would have landed in the working directory, outside the folder checked
    // above.
    EXPECT_FALSE(QFileInfo::exists("relative.db"));
}

// Read-write is the access under which a missing file might be created; read-only is covered for
// the same refusals.
INSTANTIATE_TEST_SUITE_P(Accesses, SQLiteUtilOpenTest,
                         ::testing::Values(MissingCase{"History", Access::ReadOnly},
                                           MissingCase{"Cookies", Access::ReadWrite}));

TEST_F(SQLiteUtilTest, LockedDatabaseGivesNoRowsAndFailsStatementsAfterTheTimeout)
{
    Lock lock(path);
    // Opening succeeds despite the lock, because SQLite takes its locks when a statement runs and
    // not at the open.
    ASSERT_TRUE(db.openDB(path, Access::ReadWrite));
    EXPECT_TRUE(db.queryDBData("select * from visits").isEmpty());
    EXPECT_FALSE(SQLiteUtil::succeeded(db.execSQL("delete from visits where id = ?;", {qint64(10)})));
    EXPECT_TRUE(db.closeDB(path, false));
}

TEST_F(SQLiteUtilTest, AStopEndsTheStatementUnderWay)
{
    // Counts up to 200000 without a table, which gives a statement long enough to be interrupted
    // from any small database.
    const QString counting = "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000) "
                             "select i from n;";
    ASSERT_TRUE(db.openDB(path, Access::ReadOnly));
    EXPECT_EQ(db.queryDBData(counting).size(), 200000) << "unasked, it runs to its end";
    EXPECT_FALSE(db.wasStopped());

    int asked = 0;
    // Says no twice and yes from the third question on, so the statement has to be asked
    // repeatedly while it runs.
    db.setStopCheck([&] { return ++asked > 2; });
    ASSERT_TRUE(db.openDB(path, Access::ReadOnly)) << "the check holds for later opens";
    const auto rows = db.queryDBData(counting);
    // The check refers to the local asked while the instance outlives the test, so it has to be
    // taken out before the test returns.
    db.setStopCheck({});
    EXPECT_LT(rows.size(), 200000);
    // The rows read up to the stop are returned like a normal result, so this flag is how a caller
    // learns that they are incomplete.
    EXPECT_TRUE(db.wasStopped());
    EXPECT_GT(asked, 2);
}

TEST_F(SQLiteUtilTest, ARunTellsAMissingTableFromAFailureAndCountsItsChanges)
{
    ASSERT_TRUE(db.openDB(path, Access::ReadWrite));
    const auto gone = db.run("delete from visits where url = ?;", {qint64(2)});
    EXPECT_TRUE(gone.prepared);
    EXPECT_TRUE(gone.ok);
    EXPECT_EQ(gone.changes, 1);
    const auto none = db.run("delete from visits where url = ?;", {qint64(2)});
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.changes, 0) << "a row that is no longer there";
    // No such table exists here, so preparing fails and prepared is false. A statement that was
    // prepared but then failed would keep prepared true with ok false.
    const auto missing = db.run("delete from visit_source where id = ?;", {qint64(10)});
    EXPECT_FALSE(missing.prepared);
    EXPECT_FALSE(missing.ok);
}
