// The attachment and its transactions.

#include "fbsql.h"
#include "fbstatus.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

using namespace Firebird;

namespace fbsql {

using detail::Builder;
using detail::guarded;
using detail::Master;
using detail::Ref;
using detail::Status;

Database::Database() = default;

Database::~Database()
{
    // close() also waits for an attach still running in the background, which uses this object. A
    // failed detach must not throw out of a destructor.
    try {
        close();
    } catch (...) {
    }
}

QString Database::normalizeConnection(const QString &connection)
{
    // "host:path" and "host/port:path" go to a server; a one-letter prefix is a drive.
    const int colon = connection.indexOf(QLatin1Char(':'));
    // Only the first colon counts: "srv:C:\a.fdb" has it at 3 and is kept as a server name, while
    // "C:\a.fdb" has it at 1 and is a drive.
    if (colon > 1)
        return connection;
    if (colon == 1 && connection.size() > 2
        && (connection[2] == QLatin1Char('\\') || connection[2] == QLatin1Char('/')))
        return connection;
    // Plain file names become absolute, so the result no longer depends on the current folder.
    // "C:a.fdb" comes here too, because no slash follows its colon.
    return QDir::cleanPath(QFileInfo(connection).absoluteFilePath());
}

// Builds the parameter block for attaching or creating. Empty settings are left out rather than
// sent as empty strings, and pageSize counts only when creating.
QByteArray Database::makeDpb(bool creating, int pageSize) const
{
    Status st;
    return guarded([&] {
        Builder b(Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        if (!m_params.user.isEmpty())
            b->insertString(&st, isc_dpb_user_name, m_params.user.toUtf8().constData());
        if (!m_params.password.isEmpty())
            b->insertString(&st, isc_dpb_password, m_params.password.toUtf8().constData());
        if (!m_params.role.isEmpty())
            b->insertString(&st, isc_dpb_sql_role_name, m_params.role.toUtf8().constData());
        if (!m_params.charset.isEmpty())
            b->insertString(&st, isc_dpb_lc_ctype, m_params.charset.toUtf8().constData());
        if (creating) {
            b->insertInt(&st, isc_dpb_page_size, pageSize);
            b->insertInt(&st, isc_dpb_sql_dialect, 3);
            b->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        }
        return detail::bufferOf(b.get(), st);
    });
}

void ShutdownEngine()
{
    constexpr int appStopped = -3; // fb_shutrsn_app_stopped
    try {
        Status st;
        Ref<IProvider> prov(Master()->getDispatcher());
        // Called outside guarded(), so a failure arrives as the FbException caught below.
        prov->shutdown(&st, 0, appStopped);
    } catch (const Firebird::FbException &) {
        // Nothing is left to take back: the work was committed or rolled back.
    }
}

// Also runs on the thread beginOpen() starts, where makeDpb() reads m_params, so the parameters
// must stay unchanged until that attach has finished.
IAttachment *Database::attach(const QString &conn) const
{
    const QByteArray dpb = makeDpb(false, 0);
    Status st;
    return guarded([&] {
        Ref<IProvider> prov(Master()->getDispatcher());
        return prov->attachDatabase(&st, conn.toUtf8().constData(), unsigned(dpb.size()),
                                    reinterpret_cast<const unsigned char *>(dpb.constData()));
    });
}

// Starts attaching in the background so that a later open() of the same connection only has to
// wait for what is left. An error stays in the future until open() takes it.
void Database::beginOpen(const QString &connection)
{
    close();
    m_begunConnection = normalizeConnection(connection);
    m_begun = std::async(std::launch::async,
                         [this, conn = m_begunConnection] { return attach(conn); });
}

// An attachment begun and not taken is ended once it is there.
void Database::dropBegun()
{
    if (!m_begun.valid())
        return;
    // Moving the future out leaves m_begun invalid, so the same attach is not ended twice. The
    // get() below blocks until the attach has succeeded or failed.
    std::future<IAttachment *> begun = std::move(m_begun);
    try {
        IAttachment *att = begun.get();
        Status st;
        att->detach(&st);
        att->release();
    } catch (...) {
        // It failed, or ending it did: there is nothing left to end.
    }
}

void Database::open(const QString &connection)
{
    const QString conn = normalizeConnection(connection);
    // Both names are normalized, so a relative path and its absolute form match. An attach begun
    // for another connection is dropped by close() in the other branch.
    if (m_begun.valid() && m_begunConnection == conn) {
        // Taken out before close(), whose dropBegun() would otherwise wait for this very
        // attachment and end it.
        std::future<IAttachment *> begun = std::move(m_begun);
        close();
        m_att = begun.get(); // the attach's error, if it failed
    } else {
        close();
        m_att = attach(conn);
    }
    // Reached only after a successful attach. When attaching throws, m_att is still null from
    // close() and m_connection keeps its former value.
    m_connection = conn;
    m_procInputs.clear();
}

void Database::create(const QString &connection, int pageSize)
{
    close();
    const QString conn = normalizeConnection(connection);
    const QByteArray dpb = makeDpb(true, pageSize);
    Status st;
    guarded([&] {
        Ref<IProvider> prov(Master()->getDispatcher());
        m_att = prov->createDatabase(&st, conn.toUtf8().constData(), unsigned(dpb.size()),
                                     reinterpret_cast<const unsigned char *>(dpb.constData()));
    });
    m_connection = conn;
}

namespace {

// Ends an attachment that its Database has let go of, by detaching or by
// dropping its file; it is released whether that succeeds or not.
template <typename End>
void endAttachment(IAttachment *att, End end)
{
    Status st;
    try {
        end(att, st);
        att->release();
    } catch (const FbException &e) {
        att->release();
        detail::ThrowDatabaseError(e);
    }
}

} // namespace

void Database::drop()
{
    if (!m_att)
        return;
    m_procInputs.clear();
    // m_att is emptied before the call, so even if dropping fails this object counts as closed and
    // the destructor does not try to end the attachment again.
    endAttachment(std::exchange(m_att, nullptr),
                  [](IAttachment *att, Status &st) { att->dropDatabase(&st); });
}

void Database::close()
{
    // Comes before the test of m_att, because a begun attach can exist while nothing is open yet.
    dropBegun();
    if (!m_att)
        return;
    m_procInputs.clear();
    endAttachment(std::exchange(m_att, nullptr),
                  [](IAttachment *att, Status &st) { att->detach(&st); });
}

// Commits after each statement, so later statements can use tables and procedures created by
// earlier ones. When one fails, those before it stay committed and the Transaction's destructor
// rolls back the failed one.
void Database::runScript(const QString &script)
{
    for (const QString &stmt : splitScript(script)) {
        Transaction tr(*this);
        tr.start();
        runStatement(stmt, tr);
        tr.commit();
    }
}

// Runs the whole script in the caller's transaction, which must already be started. The caller
// decides whether to commit or roll back.
void Database::runScript(const QString &script, Transaction &tr)
{
    for (const QString &stmt : splitScript(script))
        runStatement(stmt, tr);
}

void Database::runStatement(const QString &stmt, Transaction &tr)
{
    if (!m_att)
        throw DatabaseError(QStringLiteral("Database is not open"));
    Status st;
    const QByteArray text = stmt.toUtf8();
    try {
        guarded([&] {
            // Length 0 makes Firebird read the text up to its terminating null, and 3 is the SQL
            // dialect. The null pointers mean the statement has no parameters and returns no row.
            m_att->execute(&st, tr.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr,
                           nullptr);
        });
    } catch (const DatabaseError &e) {
        // The SQL code and the error codes are passed on with the longer text, because callers
        // such as PlainMessage() choose their words by code.
        throw DatabaseError(QString::fromStdString(e.what()) + QStringLiteral("\nStatement: ")
                                + stmt.left(200),
                            e.sqlCode(), e.codes());
    }
}

QStringList Database::procedureInputs(Transaction &tr, const QString &procName)
{
    // Firebird stores unquoted names in upper case, so the folded name serves both as cache key
    // and as the value to search for.
    const QString key = procName.toUpper();
    auto it = m_procInputs.constFind(key);
    if (it != m_procInputs.constEnd())
        return *it;
    Query q(*this, tr);
    q.add(QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME) AS PNAME FROM RDB$PROCEDURE_PARAMETERS"));
    // Parameter type 0 selects inputs, leaving out the output parameters. The next line excludes
    // procedures of the same name inside packages and returns the inputs in declared order.
    q.add(QStringLiteral("WHERE RDB$PROCEDURE_NAME = :PROC AND RDB$PARAMETER_TYPE = 0"));
    q.add(QStringLiteral("AND RDB$PACKAGE_NAME IS NULL ORDER BY RDB$PARAMETER_NUMBER"));
    q.setText(QStringLiteral("PROC"), key);
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.value(q.recNo(), 0).asString();
    // An unknown procedure is cached as an empty list as well. The cache is cleared when the
    // attachment ends.
    m_procInputs.insert(key, names);
    return names;
}

Transaction::Transaction(Database &db) : m_db(db) {}

// Work that was not committed is rolled back when the object goes out of scope, for instance when
// a statement throws in runScript().
Transaction::~Transaction()
{
    if (!m_tra)
        return;
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::start()
{
    // Starting a running transaction changes nothing, so the work joins what is already pending
    // and shares its commit or rollback.
    if (m_tra)
        return;
    if (!m_db.isOpen())
        throw DatabaseError(QStringLiteral("Database is not open"));
    Status st;
    guarded([&] {
        Builder b(Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        b->insertTag(&st, isc_tpb_write);
        // With nowait, a record locked by another transaction raises an error at once instead of
        // blocking the program until the other user finishes.
        b->insertTag(&st, isc_tpb_nowait);
        // Together with read committed, this reads the last committed version of a record even
        // while another transaction has an uncommitted change to it.
        b->insertTag(&st, isc_tpb_rec_version);
        b->insertTag(&st, isc_tpb_read_committed);
        m_tra = m_db.handle()->startTransaction(&st, b->getBufferLength(&st), b->getBuffer(&st));
    });
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    Status st;
    // If the commit throws, m_tra stays set, so the caller can still roll back, or the destructor
    // will.
    guarded([&] { m_tra->commit(&st); });
    m_tra = nullptr; // a committed transaction has released itself
}

void Transaction::commitRetaining()
{
    if (!m_tra)
        return;
    Status st;
    // Makes the work permanent but keeps the transaction usable, so m_tra must not be cleared
    // here.
    guarded([&] { m_tra->commitRetaining(&st); });
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    Status st;
    guarded([&] { m_tra->rollback(&st); });
    m_tra = nullptr;
}

void Transaction::rollbackRetaining()
{
    if (!m_tra)
        return;
    Status st;
    // Undoes the work since the last commit or rollback and leaves the transaction running under
    // the same handle.
    guarded([&] { m_tra->rollbackRetaining(&st); });
}

} // namespace fbsql
