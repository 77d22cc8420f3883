#pragma once
// A real Firebird database for each test: a template made once per test
// binary from the built-in schema, copied fresh for every test.

#include "db/_dm.h"
#include "platform/fbsql/fbsql.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovra;

namespace testdb {

fbsql::Database::Params Params();

// The date the demo template treats as today: water year 2026/2027, index 33.
QDate DemoToday();
constexpr int DemoYear = 33;
constexpr int DemoScheme = 1;

// Path of the template (lookups only, or with the demo scheme, users and weeks).
QString TemplatePath(bool demo = false);

// Copies a template into dir and returns the copy's path.
QString FreshCopy(const QString &dir, bool demo = false);

// Set by the window tests' mains: makes each test's data module the windows'
// one (nullptr at its end). Tests of the logic hand theirs over as arguments.
inline void (*PublishDataModule)(Tdm *data) = nullptr;

// A test with its own database file, opened in its own data module (the
// windows' one too, in a window test); the program state starts from its
// defaults.
class DbTest : public ::testing::Test {
protected:
    explicit DbTest(bool demo = false) : m_demo(demo) {}
    void SetUp() override;
    void TearDown() override;

    // Runs one statement on the shared transaction (no commit).
    void Exec(const QString &sql);
    // First column of the first row of a query.
    fbsql::Value Scalar(const QString &sql);

    QTemporaryDir m_dir;
    QString m_file;
    Tdm m_dm;
    bool m_demo;
};

class DemoDbTest : public DbTest {
protected:
    DemoDbTest() : DbTest(true) {}
};

} // namespace testdb
