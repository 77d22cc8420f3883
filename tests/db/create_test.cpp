// A creation stopped before its end leaves nothing that looks like a
// database, and a file without the standard lookups is refused with what to do.
#include "db_fixture.h"
#include "programs.h"

#include "db/create_database.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace ovra;

namespace {

TEST(CreateDatabase, AStoppedCreationLeavesNoDatabaseAndTheNextOneSucceeds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zivuvedura.fdb"));
    const QStringList args{QStringLiteral("create-database"), file, QStringLiteral("--demo"),
                           QStringLiteral("--settings"),
                           dir.filePath(QStringLiteral("ovraclient.ini"))};
    QProcess creating;
    creating.start(testprog::OvractlPath(), args);
    ASSERT_TRUE(creating.waitForStarted());
    // Stopped as soon as its file is on disk, in the middle of its work.
    const QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(file + QStringLiteral(".creating")) && !deadline.hasExpired()
           && creating.state() == QProcess::Running)
        QThread::msleep(2);
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".creating")));
    creating.terminate(); // SIGTERM, as timeout and a logout send it
    creating.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(file));

    const testprog::Run again = testprog::Ovractl(args);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".creating")));
    Tdm opened;
    opened.SetConnectionParams(testdb::Params());
    EXPECT_TRUE(opened.OpenDatabase(file)) << opened.OpenError().toStdString();
    opened.CloseDatabase();
}

TEST(CreateDatabase, AFileWithoutTheStandardLookupsIsRefusedNamingTheCommand)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zivuvedura.fdb"));
    CreateDatabaseFile(file, testdb::Params(), true, testdb::DemoToday());
    {
        fbsql::Database db;
        db.setParams(testdb::Params());
        db.open(file);
        fbsql::Transaction tr(db);
        tr.start();
        // As a creation stopped before the lookups and the demo rows leaves it.
        db.runStatement(QStringLiteral("DELETE FROM T_LOOKUP"), tr);
        db.runStatement(QStringLiteral("DELETE FROM T_SCHEME"), tr);
        tr.commit();
        db.close();
    }
    Tdm desktop;
    desktop.SetConnectionParams(testdb::Params());
    EXPECT_FALSE(desktop.OpenDatabase(file));
    const QString words = QStringLiteral("%1 lacks the standard lookups: its creation was stopped "
                                         "before the end. Make it again with 'ovractl "
                                         "create-database %1', or restore a backup.")
                              .arg(file);
    EXPECT_EQ(desktop.OpenError(), words);
    const testprog::Run run = testprog::Ovractl(
        {QStringLiteral("export"), QStringLiteral("users"), QStringLiteral("--csv"),
         dir.filePath(QStringLiteral("users.csv")), QStringLiteral("--database"), file,
         QStringLiteral("--settings"), dir.filePath(QStringLiteral("ovraclient.ini"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("lacks the standard lookups")))
        << run.err.toStdString();
}

} // namespace
