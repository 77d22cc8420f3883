// Statements: a query's text and parameters by name, prepared once and run
// again with the values bound; stored procedures and generators through it.

#include "fbsql.h"
#include "fbsql_detail.h"

using namespace Firebird;

namespace fbsql {

using detail::guarded;
using detail::Ref;
using detail::Status;

// Everything that belongs to one prepared statement. clear() replaces it as a whole, so no buffer
// or column list outlives the statement it describes.
struct Query::Impl {
    Ref<IStatement> stmt;
    Ref<IMessageMetadata> outMeta;
    detail::Binding input;

    // What the prepared statement returns never changes: read once at prepare.
    std::vector<detail::Column> cols;
    // Handed to the RowStore of each run, so the record offsets are worked out once per prepare.
    std::shared_ptr<const detail::RowLayout> layout;
    std::vector<QString> fields;
    QHash<QString, int> fieldIndex;
    std::vector<unsigned char> outBuf;
    bool hasCursor = false;

    // The status of every execution, kept so a statement run per order row
    // does not allocate each time.
    Status status;
};

Query::Query(Database &db, Transaction &tr) : m_db(db), m_tr(tr), m_impl(std::make_unique<Impl>())
{
}

Query::~Query() = default;

void Query::setSql(const QStringList &lines)
{
    clear();
    m_sql = lines;
}

void Query::clear()
{
    if (m_affectedUnread) {
        try {
            rowsAffected(); // read before the statement goes
        } catch (const DatabaseError &) {
            // The attachment is gone; so is the count. Nothing was changed by asking.
        }
    }
    close();
    m_sql.clear();
    m_params.clear();
    m_converted.clear();
    m_names.clear();
    // A fresh Impl has no statement, which makes the next prepare() do its work again.
    m_impl = std::make_unique<Impl>();
}

// Gives the index of a parameter in m_params and adds the name with an empty Value when it is new.
// Keys are upper case, so "id" and "ID" share one place.
int Query::paramPlace(const QString &name)
{
    // Names are nearly always written in upper case already.
    bool upper = true;
    for (QChar c : name)
        if (c.isLower()) {
            upper = false;
            break;
        }
    const QString key = upper ? name : name.toUpper();
    // A statement has a handful of parameters: a short list is cheaper than
    // hashing each name.
    for (size_t i = 0; i < m_params.size(); ++i)
        if (m_params[i].first == key)
            return int(i);
    m_params.emplace_back(key, Value());
    return int(m_params.size()) - 1;
}

void Query::setParam(const QString &name, const Value &v)
{
    setParamAt(paramPlace(name), v);
}

// Reads the names from the SQL text itself, so it works before prepare(). Each name appears once,
// in order of first use.
QStringList Query::paramNames() const
{
    QStringList names;
    QStringList all;
    convertNamed(m_sql.join(QLatin1Char('\n')), &all);
    for (const QString &n : all)
        if (!names.contains(n))
            names << n;
    return names;
}

void Query::prepare()
{
    // A prepared statement is kept for later runs; clear() is what drops it.
    if (m_impl->stmt)
        return;
    if (!m_db.isOpen())
        throw DatabaseError(QStringLiteral("Database is not open"));
    m_tr.start();
    // m_names gets one entry for each "?" in order, repeats included: "A = :X OR B = :X" gives X,
    // X. Binding needs this order, while m_params holds each name once.
    m_names.clear();
    m_converted = convertNamed(m_sql.join(QLatin1Char('\n')), &m_names);
    const QByteArray text = m_converted.toUtf8();
    Status st;
    guarded([&] {
        // The length 0 tells Firebird that the text ends at its zero byte; the 3 is the SQL
        // dialect.
        m_impl->stmt.reset(m_db.handle()->prepare(&st, m_tr.handle(), 0, text.constData(), 3,
                                                  IStatement::PREPARE_PREFETCH_METADATA));
        m_impl->outMeta.reset(m_impl->stmt->getOutputMetadata(&st));
    });
    Impl &im = *m_impl;
    IMessageMetadata *outMeta = im.outMeta.get();
    im.cols = detail::columnsOf(outMeta);
    im.layout = detail::layoutOf(im.cols);
    guarded([&] {
        const unsigned n = outMeta->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            QString name = QString::fromUtf8(outMeta->getAlias(&st, i));
            if (name.isEmpty())
                name = QString::fromUtf8(outMeta->getField(&st, i));
            im.fields.push_back(name);
            // When two columns share a name, the first keeps it in the index; the second is still
            // in fields and can be read by its column number.
            if (!im.fieldIndex.contains(name.toUpper()))
                im.fieldIndex.insert(name.toUpper(), int(i));
        }
        im.outBuf.assign(outMeta->getMessageLength(&st), 0);
        im.hasCursor = (im.stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
    });
}

QString Query::plan()
{
    prepare();
    Status st;
    return guarded([&] {
        const char *text = m_impl->stmt->getPlan(&st, false);
        return QString::fromUtf8(text ? text : "").trimmed();
    });
}

void Query::execute()
{
    run(false);
}

void Query::open()
{
    run(true);
}

// Drops the rows but keeps the prepared statement. m_rows points into records owned by m_store, so
// the two go together. The swap gives the list's memory back, which clear() on the vector need not
// do.
void Query::close()
{
    m_open = false;
    std::vector<const unsigned char *>().swap(m_rows);
    m_store.reset();
    m_fields.clear();
    m_fieldIndex.clear();
    m_cur = 0;
    m_eof = m_bof = true;
}

void Query::run(bool readRows)
{
    close();
    // The old count is reset before anything below can fail, so a failed run leaves no count of an
    // earlier one.
    m_affected = 0;
    m_affectedUnread = false;
    prepare();
    // Needed although prepare() starts the transaction too: with a statement already prepared,
    // prepare() returns before it gets there.
    m_tr.start();
    Impl &im = *m_impl;
    Status &st = im.status;
    IStatement *stmt = im.stmt.get();
    ITransaction *tra = m_tr.handle();
    IAttachment *att = m_db.handle();
    im.input.bind(stmt, m_names, m_params, att, tra, st);
    IMessageMetadata *inMeta = im.input.metadata();
    unsigned char *inBuf = im.input.message();

    IMessageMetadata *outMeta = im.outMeta.get();
    const std::vector<detail::Column> &cols = im.cols;
    m_fields = im.fields;
    m_fieldIndex = im.fieldIndex;
    // The buffer may be empty when the statement returns nothing; to_address takes the pointer
    // without dereferencing the iterator.
    unsigned char *const outBuf = std::to_address(im.outBuf.begin());
    // A statement that returns nothing (an insert run per order) keeps no
    // records, and makes no store for them.
    if (!cols.empty() || im.hasCursor)
        m_store = std::make_unique<RowStore>(im.layout);
    // Every row of a cursor, or the one row a statement returns, kept as records.
    if (readRows && im.hasCursor) {
        guarded([&] {
            Ref<IResultSet> rs(stmt->openCursor(&st, tra, inMeta, inBuf, outMeta, 0));
            // Each fetch overwrites outBuf, so keep() must copy the row before the next one is
            // fetched.
            while (rs->fetchNext(&st, outBuf) == IStatus::RESULT_OK)
                m_rows.push_back(m_store->keep(cols, outBuf, att, tra));
            // A successful close() releases the result set itself, so the Ref lets go of it
            // afterwards. If close() throws, the Ref still holds it and cleans up.
            rs->close(&st);
            (void)rs.release();
        });
    } else {
        guarded([&] {
            stmt->execute(&st, tra, inMeta, inBuf, cols.empty() ? nullptr : outMeta,
                          cols.empty() ? nullptr : outBuf);
            // The count is only marked as available here; rowsAffected() asks the engine for it
            // when somebody wants it.
            m_affectedUnread = true;
        });
        // A statement with output but no cursor, such as EXECUTE PROCEDURE or INSERT ...
        // RETURNING, has put its single row in outBuf. It is kept for execute() as well as open(),
        // and StoredProc::output() relies on that.
        if (!cols.empty() && !im.hasCursor)
            m_rows.push_back(m_store->keep(cols, outBuf, att, tra));
    }
    m_open = true;
    m_cur = 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

int Query::rowsAffected() const
{
    // The flag is cleared before the call, so a read that throws is not tried again and later
    // calls return the 0 set by run().
    if (m_affectedUnread) {
        m_affectedUnread = false;
        guarded([&] { m_affected = int(m_impl->stmt->getAffectedRecords(&m_impl->status)); });
    }
    return m_affected;
}

StoredProc::StoredProc(Database &db, Transaction &tr, const QString &name)
    : m_db(db), m_tr(tr), m_name(name)
{
}

void StoredProc::setName(const QString &name)
{
    m_name = name;
    m_inputs.clear();
    // The statement text contains the old name, so the query goes and the next execute() builds a
    // new one.
    m_query.reset();
}

namespace {
// Names checked here are pasted into SQL text, since an identifier cannot be bound as a parameter.
// "P_1$X" passes; "1P", "A B" and an empty name do not.
bool isIdentifier(const QString &s)
{
    if (s.isEmpty() || !(s[0].isLetter()))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')))
            return false;
    return true;
}
} // namespace

void StoredProc::execute()
{
    const QString name = m_name.toUpper();
    if (!isIdentifier(name))
        throw DatabaseError(QStringLiteral("Invalid procedure name '%1'").arg(m_name));
    m_tr.start();
    const QStringList inputs = m_db.procedureInputs(m_tr, name);
    // A misspelt input is reported before anything runs. The comparison is exact, so keys must be
    // spelt as procedureInputs() gives them.
    for (auto it = m_inputs.constBegin(); it != m_inputs.constEnd(); ++it)
        if (!inputs.contains(it.key()))
            throw DatabaseError(
                QStringLiteral("Procedure %1 has no parameter %2").arg(name, it.key()));
    // Called again, the procedure runs on the statement prepared the first time.
    if (!m_query) {
        // Inputs P1 and P2 give "EXECUTE PROCEDURE NAME(:P1,:P2)"; without inputs the parentheses
        // are left out.
        QStringList markers;
        for (const QString &p : inputs)
            markers << QLatin1Char(':') + p;
        m_query = std::make_unique<Query>(m_db, m_tr);
        m_query->add(QStringLiteral("EXECUTE PROCEDURE ") + name
                     + (markers.isEmpty() ? QString()
                                          : QLatin1Char('(') + markers.join(QLatin1Char(','))
                                                + QLatin1Char(')')));
    }
    // Every input is set on each call, so no value stays from the call before; one the caller left
    // out gets a default Value.
    for (const QString &p : inputs)
        m_query->setParam(p, m_inputs.value(p));
    m_query->execute();
}

Value StoredProc::output(const QString &name) const
{
    if (!m_query)
        throw DatabaseError(QStringLiteral("Procedure %1 has not run").arg(m_name));
    return m_query->field(name);
}

// Moves the generator on by increment and returns its new value; an increment of 0 reads it
// unchanged. Firebird does not take generator steps back on rollback, so numbers may have gaps.
qint64 generatorNext(Database &db, Transaction &tr, const QString &generator, int increment)
{
    if (!isIdentifier(generator))
        throw DatabaseError(QStringLiteral("Invalid generator name '%1'").arg(generator));
    Query q(db, tr);
    q.add(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
              .arg(generator.toUpper())
              .arg(increment));
    q.open();
    return q.value(0, 0).asInt64();
}

} // namespace fbsql
