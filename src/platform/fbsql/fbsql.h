#pragma once
// Thin RAII layer over Firebird's OO API: one attachment, transactions,
// statements with named parameters, in-memory queries, stored procedures.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatus;
}

namespace fbsql {

// Every error of the database layer: the server's whole message and its codes,
// or the layer's own refusal ("Database is not open"), which has no codes.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const QString &message, int sqlCode = 0, std::vector<intptr_t> codes = {});
    QString message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    // The gds codes of the status vector, in order (isc_arg_gds values only).
    const std::vector<intptr_t> &codes() const { return m_codes; }
    bool hasCode(intptr_t code) const;

private:
    QString m_message;
    int m_sqlCode;
    std::vector<intptr_t> m_codes;
};

// Ends the engine's threads while its libraries are still loaded. A program
// that used the embedded engine calls it last, before it returns from main:
// left to the libraries' own exit handlers, an engine thread could still run
// in a library already unloaded, and the program end on a crash after its
// work was done.
void ShutdownEngine();

// The text of an error on one line, for logs and one-line reasons: a database
// error's lines that say what failed, joined by ": " (its SQL code line left out).
QString ErrorLine(const std::exception &error);

// A value that cannot be read as the type asked for; the text names the value.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Strict conversions of typed text; they throw ConversionError
// ("'12a' is not a valid integer value").
int toInt(const QString &text);
qint64 toInt64(const QString &text);
double toDouble(const QString &text);

// A column or parameter value. NULL reads as 0, as empty text or as an invalid
// date or time; an invalid date or time given is NULL.
class Value {
public:
    enum class Type { Null, Int16, Int32, Int64, Double, Text, Date, Time, Timestamp };

    Value() = default;
    static Value null() { return Value(); }
    static Value int16(qint16 v);
    static Value int32(qint32 v);
    static Value int64(qint64 v);
    static Value real(double v);
    static Value text(const QString &v);
    static Value date(const QDate &v);
    static Value time(const QTime &v);
    static Value timestamp(const QDateTime &v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    int asInt() const;
    qint64 asInt64() const;
    double asDouble() const;
    QString asString() const;
    // The text held, without a copy; only for a value of type Text.
    const QString &heldText() const { return std::get<QString>(m_v); }
    // The whole number held, without a conversion; only for Int16, Int32 and Int64.
    qint64 heldWhole() const { return std::get<qint64>(m_v); }
    QDate asDate() const;
    QDateTime asDateTime() const;
    QTime asTime() const;

    // As a QVariant: a null QVariant for NULL, else qint64, double, QString, QDate, QTime
    // or QDateTime.
    QVariant toVariant() const;

    bool operator==(const Value &other) const;

private:
    Type m_type = Type::Null;
    std::variant<std::monostate, qint64, double, QString, QDate, QTime, QDateTime> m_v;

    template <typename Held>
    static Value make(Type type, Held v); // what every factory does
};

// Below zero, zero or above as a comes before, with or after b in a sorted list.
int CompareValues(const Value &a, const Value &b);

class Transaction;

// One attachment to a database file (embedded) or to a server ("host:path",
// "host/port:path"). No login dialog: user, password and role are given.
class Database {
public:
    struct Params {
        QString user = QStringLiteral("SYSDBA");
        QString password;
        QString role;
        QString charset = QStringLiteral("UTF8");
    };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void setParams(const Params &p) { m_params = p; }
    const Params &params() const { return m_params; }

    // Starts attaching on a thread of its own, so a program can build its
    // windows meanwhile; the next open() of the same connection takes this
    // attachment (or its error) instead of attaching again. The attach reads
    // the params on its thread: set them before.
    void beginOpen(const QString &connection);
    void open(const QString &connection);
    // Detaches (the attachment's statements end with it) and ends an attach begun
    // and not taken; transactions must be ended first.
    void close();
    bool isOpen() const { return m_att != nullptr; }
    // Deletes the attached database (also through a server); transactions must be ended first.
    void drop();
    QString connection() const { return m_connection; }

    // Creates a new database (dialect 3, character set UTF8) and leaves it attached.
    void create(const QString &connection, int pageSize = 8192);
    // Runs a script of statements ended by ";" (procedures use SET TERM),
    // committing after each statement.
    void runScript(const QString &script);
    // The same inside one transaction that the caller ends: all or nothing.
    void runScript(const QString &script, Transaction &tr);
    // One statement of a script (DDL included) in the caller's transaction.
    void runStatement(const QString &statement, Transaction &tr);

    Firebird::IAttachment *handle() const { return m_att; }
    // Input parameter names of a procedure in their declared order (cached).
    QStringList procedureInputs(Transaction &tr, const QString &procName);

    // Turns a plain local path into an absolute one; server strings stay as they are.
    static QString normalizeConnection(const QString &connection);
    // The statements of a script without their terminators; SET TERM changes the terminator.
    static QStringList splitScript(const QString &script);

private:
    Params m_params;
    QString m_connection;
    Firebird::IAttachment *m_att = nullptr;
    QHash<QString, QStringList> m_procInputs;
    std::future<Firebird::IAttachment *> m_begun; // the attachment beginOpen started
    QString m_begunConnection;
    QByteArray makeDpb(bool creating, int pageSize) const;
    Firebird::IAttachment *attach(const QString &connection) const;
    void dropBegun();
};

// Read-write, read-committed, record-version, no-wait. A query starts it when it
// is not active; one still active when it goes is rolled back.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    bool isActive() const { return m_tra != nullptr; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    Database &database() const { return m_db; }
    Firebird::ITransaction *handle() const { return m_tra; }

private:
    Database &m_db;
    Firebird::ITransaction *m_tra = nullptr;
};

// A statement built from lines with named parameters (":SCHEME"). Executed
// as a statement, or opened as a query whose rows are read into memory.
class Query {
public:
    Query(Database &db, Transaction &tr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // SQL text, one line per entry, joined with line breaks.
    QStringList &sql() { return m_sql; }
    void setSql(const QStringList &lines);
    void add(const QString &line) { m_sql << line; }
    void clear(); // closes and forgets text and parameters

    // Parameters by name; the same name may stand in several places.
    void setParam(const QString &name, const Value &v);
    void setInt16(const QString &name, qint16 v) { setParam(name, Value::int16(v)); }
    void setInt(const QString &name, qint32 v) { setParam(name, Value::int32(v)); }
    void setInt64(const QString &name, qint64 v) { setParam(name, Value::int64(v)); }
    void setDouble(const QString &name, double v) { setParam(name, Value::real(v)); }
    void setText(const QString &name, const QString &v) { setParam(name, Value::text(v)); }
    void setDate(const QString &name, const QDate &v) { setParam(name, Value::date(v)); }
    void setTimestamp(const QString &name, const QDateTime &v)
    {
        setParam(name, Value::timestamp(v));
    }
    void setNull(const QString &name) { setParam(name, Value::null()); }
    QStringList paramNames() const; // distinct names in order of first use
    // The place of a named parameter (NULL until set), for a statement bound
    // again for every row: setParamAt then skips comparing names.
    int paramPlace(const QString &name);
    void setParamAt(int place, const Value &v) { m_params[size_t(place)].second = v; }
    void setParamAt(int place, Value &&v) { m_params[size_t(place)].second = std::move(v); }

    void prepare();
    // Runs the statement; a row it returns (EXECUTE PROCEDURE, RETURNING) is kept as row 0.
    void execute();
    // Runs the statement and reads every row into memory; the cursor stands on row 0.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Rows that the last execute() inserted, updated or deleted. Asked of the
    // server only when wanted: an import runs thousands of inserts that nobody counts.
    int rowsAffected() const;

    // Rows in memory, and the cursor over them.
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_cur; }
    void setRecNo(int row);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();

    // Columns of the result (aliases, upper case as the server gives them).
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int i) const { return m_fields[i]; }
    int fieldIndex(const QString &name) const; // -1 when absent
    Value field(const QString &name) const;    // current row; throws on unknown name
    // The same for a name written in the program: found without making a string,
    // as a report asks for every cell of thousands of rows.
    Value field(QLatin1StringView name) const;
    // A cell of the rows in memory; row and column must be in range.
    Value value(int row, int col) const;

    // Puts the rows in memory in the order of column col (NULL first, numbers
    // and dates by value, texts without regard to case; equal ones keep their
    // order); the cursor stays on its row.
    void sortRows(int col, bool descending);

    // Moves to the first row whose columns equal the values exactly; false leaves the cursor.
    bool locate(const QStringList &fields, const std::vector<Value> &values);

    // Converted text of the prepared statement (positional markers).
    QString preparedText() const { return m_converted; }
    // How the server will read the rows of the prepared statement ("PLAN ...").
    QString plan();

    // Turns ":NAME" into "?" outside quotes and comments; names in order of appearance.
    static QString convertNamed(const QString &sql, QStringList *names);

private:
    struct Impl;
    Database &m_db;
    Transaction &m_tr;
    QStringList m_sql;
    QString m_converted;
    QStringList m_names;
    std::vector<std::pair<QString, Value>> m_params; // upper-case name, value
    std::unique_ptr<Impl> m_impl;
    std::vector<QString> m_fields;
    QHash<QString, int> m_fieldIndex;
    // Rows as fetched, each one compact record (numbers as the server sends
    // them, texts only as long as they are), decoded when a value is read.
    struct RowStore;
    std::unique_ptr<RowStore> m_store;
    std::vector<const unsigned char *> m_rows;
    int m_cur = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_open = false;
    mutable int m_affected = 0;
    mutable bool m_affectedUnread = false; // the statement holds the count

    void run(bool readRows);
};

// An executable stored procedure, called by name with parameters by name.
class StoredProc {
public:
    StoredProc(Database &db, Transaction &tr, const QString &name = QString());
    void setName(const QString &name);
    void setParam(const QString &name, const Value &v) { m_inputs[name.toUpper()] = v; }
    void execute();
    Value output(const QString &name) const;

private:
    Database &m_db;
    Transaction &m_tr;
    QString m_name;
    QHash<QString, Value> m_inputs;
    std::unique_ptr<Query> m_query;
};

// Next value of a generator after adding increment.
qint64 generatorNext(Database &db, Transaction &tr, const QString &generator, int increment = 1);

} // namespace fbsql
