#pragma once
// The baselines of the benchmarks: Firebird's OO API called straight, on the
// attachment and transaction the program itself holds, with positional
// parameters laid into the message buffer by hand.

#include "platform/fbsql/fbsql.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <QSaveFile>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace bare {

// One prepared statement with its input and output messages.
class Statement {
public:
    Statement(fbsql::Database &db, fbsql::Transaction &tr, const char *sql)
        : m_status(Firebird::fb_get_master_interface()->getStatus()),
          m_st(m_status),
          m_att(db.handle()),
          m_tra(tr.handle())
    {
        m_stmt = m_att->prepare(&m_st, m_tra, 0, sql, 3,
                                Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        m_in = m_stmt->getInputMetadata(&m_st);
        m_out = m_stmt->getOutputMetadata(&m_st);
        m_inBuf.assign(m_in->getMessageLength(&m_st), 0);
        m_outBuf.assign(m_out->getMessageLength(&m_st), 0);
        for (unsigned i = 0; i < m_in->getCount(&m_st); ++i)
            m_inPlace.push_back({m_in->getOffset(&m_st, i), m_in->getNullOffset(&m_st, i)});
    }
    ~Statement()
    {
        m_in->release();
        m_out->release();
        m_stmt->free(&m_st);
        m_status->dispose();
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void setNull(unsigned i) { *nullAt(i) = -1; }
    template <typename T>
    void set(unsigned i, T v)
    {
        *nullAt(i) = 0;
        std::memcpy(m_inBuf.data() + m_inPlace[i].first, &v, sizeof v);
    }
    void setText(unsigned i, std::string_view v)
    {
        *nullAt(i) = 0;
        unsigned char *p = m_inBuf.data() + m_inPlace[i].first;
        const auto len = static_cast<unsigned short>(v.size());
        std::memcpy(p, &len, 2);
        std::memcpy(p + 2, v.data(), v.size());
    }

    void execute() { m_stmt->execute(&m_st, m_tra, m_in, m_inBuf.data(), nullptr, nullptr); }

    // Every row of the result fetched into the one output message, as a
    // plain cursor loop does; calls row(buffer) for each and returns the
    // number of rows.
    template <typename Row>
    size_t fetch(Row &&row)
    {
        Firebird::IResultSet *rs = m_stmt->openCursor(&m_st, m_tra, m_in, m_inBuf.data(), m_out, 0);
        size_t n = 0;
        while (rs->fetchNext(&m_st, m_outBuf.data()) == Firebird::IStatus::RESULT_OK) {
            row(static_cast<const unsigned char *>(m_outBuf.data()));
            ++n;
        }
        rs->close(&m_st);
        return n;
    }
    size_t fetch()
    {
        return fetch([](const unsigned char *buffer) { benchmark::DoNotOptimize(buffer); });
    }

    // The column of that name in the result; -1 when there is none.
    int outIndex(std::string_view name)
    {
        for (unsigned i = 0; i < m_out->getCount(&m_st); ++i)
            if (name == m_out->getAlias(&m_st, i))
                return int(i);
        return -1;
    }
    unsigned outCount() { return m_out->getCount(&m_st); }
    unsigned outType(unsigned i) { return m_out->getType(&m_st, i) & ~1u; }
    unsigned outNullOffset(unsigned i) { return m_out->getNullOffset(&m_st, i); }
    unsigned outLength(unsigned i) { return m_out->getLength(&m_st, i); }
    size_t outMessageLength() const { return m_outBuf.size(); }
    // Where column i lies in a fetched row, and whether it is NULL there.
    unsigned outOffset(unsigned i) { return m_out->getOffset(&m_st, i); }
    bool isNull(const unsigned char *row, unsigned i)
    {
        return *reinterpret_cast<const short *>(row + m_out->getNullOffset(&m_st, i)) != 0;
    }

private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_st;
    Firebird::IAttachment *m_att;
    Firebird::ITransaction *m_tra;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_in = nullptr;
    Firebird::IMessageMetadata *m_out = nullptr;
    std::vector<unsigned char> m_inBuf, m_outBuf;
    std::vector<std::pair<unsigned, unsigned>> m_inPlace;

    short *nullAt(unsigned i)
    {
        return reinterpret_cast<short *>(m_inBuf.data() + m_inPlace[i].second);
    }
};

// A fetched whole number of the given type (SQL_SHORT, SQL_LONG, SQL_INT64)
// where p points, and a fetched VARCHAR.
inline std::int64_t NumberAt(const unsigned char *p, unsigned type)
{
    switch (type) {
    case SQL_SHORT: {
        std::int16_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_LONG: {
        std::int32_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_INT64: {
        std::int64_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    default:
        return 0;
    }
}

inline std::string_view TextAt(const unsigned char *p)
{
    std::uint16_t n;
    std::memcpy(&n, p, sizeof n);
    return std::string_view(reinterpret_cast<const char *>(p) + 2, n);
}

// The bare exporter: runs the statement and writes the chosen columns of
// every row as comma-separated UTF-8 (byte-order mark, CRLF, a text in
// quotes when it holds a comma, quote, CR or LF) straight from the fetched
// message into a buffer written out in blocks; the file replaces the target
// once whole. Columns are whole numbers and texts, as the orders list's are.
inline size_t ExportCsv(Statement &q, const std::vector<unsigned> &columns,
                        const std::string &titles, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    std::string out = "\xEF\xBB\xBF" + titles + "\r\n";
    std::vector<unsigned> types, offsets;
    for (unsigned c : columns) {
        types.push_back(q.outType(c));
        offsets.push_back(q.outOffset(c));
    }
    char digits[24];
    const size_t rows = q.fetch([&](const unsigned char *row) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out += ',';
            if (q.isNull(row, columns[i]))
                continue;
            const unsigned char *p = row + offsets[i];
            const std::int64_t v = types[i] == SQL_VARYING ? 0 : NumberAt(p, types[i]);
            const std::string_view text = types[i] == SQL_VARYING ? TextAt(p) : std::string_view();
            if (types[i] != SQL_VARYING) {
                out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
            } else if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
                out += text;
            } else {
                out += '"';
                for (char ch : text) {
                    if (ch == '"')
                        out += '"';
                    out += ch;
                }
                out += '"';
            }
        }
        out += "\r\n";
        if (out.size() >= (1u << 20)) {
            file.write(out.data(), qint64(out.size()));
            out.clear();
        }
    });
    file.write(out.data(), qint64(out.size()));
    return file.commit() ? rows : 0;
}

} // namespace bare
