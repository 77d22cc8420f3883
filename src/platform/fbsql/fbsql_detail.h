#pragma once
// What the files of Query share: the input message that the values bound
// fill (fbbind.cpp), the compact records of the rows read (fbrows.cpp) and
// the server's numbers for days and times (fbvalue.cpp).

#include "fbsql.h"
#include "fbstatus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace fbsql {

namespace detail {

ISC_DATE encodeDate(const QDate &d);
QDate decodeDate(ISC_DATE d);
ISC_TIME encodeTime(const QTime &t);
QTime decodeTime(ISC_TIME t);

// The input message of one prepared statement, filled from the values bound
// by name. It is described by the values, so the server converts; a row bound
// as the statement declares goes in the declared message itself, and rows of
// one shape reuse one message. Kept from row to row, so a statement run per
// order row does not allocate each time.
class Binding {
public:
    using Params = std::vector<std::pair<QString, Value>>; // upper-case name, value

    // Fills the message from the value of each marker's name (NULL for a name
    // not set); a text for a BLOB is written to a new blob of the transaction.
    void bind(Firebird::IStatement *stmt, const QStringList &names, const Params &params,
              Firebird::IAttachment *att, Firebird::ITransaction *tra, Status &st);
    Firebird::IMessageMetadata *metadata() const { return m_meta.get(); }
    unsigned char *message() { return std::to_address(m_message.begin()); }

private:
    using Shape = std::pair<unsigned, unsigned>; // SQL type, length

    void readDeclared(Firebird::IStatement *stmt, Status &st);
    void findValues(const QStringList &names, const Params &params);
    Shape shapeOf(unsigned i, const Value &v);
    bool writeAsDeclared();
    bool goesAsDeclared() const;
    void layOutMessage(Status &st);
    void writeMessage(const QStringList &names, Firebird::IAttachment *att,
                      Firebird::ITransaction *tra);

    // The input message as the server describes it.
    Ref<Firebird::IMessageMetadata> m_declared;
    std::vector<Shape> m_declaredShape;
    // Parameters the server takes as they are (no scale, texts in UTF8): a row
    // bound exactly so is sent with the declared message itself.
    std::vector<bool> m_declaredPlain;

    // The message as last laid out: a repeat execution with the same shape
    // reuses it and its offsets.
    Ref<Firebird::IMessageMetadata> m_meta;
    std::vector<Shape> m_shape;
    std::vector<std::pair<unsigned, unsigned>> m_offsets; // value, null indicator
    std::vector<unsigned char> m_message;

    // The row being bound.
    std::vector<const Value *> m_values;
    std::vector<size_t> m_found;    // where each marker's name was found last time
    size_t m_foundFor = size_t(-1); // how many parameters were bound then
    std::vector<Shape> m_nextShape;
    std::vector<QByteArray> m_texts;
    std::vector<QString> m_textFrom; // the string each of m_texts was made from
};

// One output column's place in the message buffer.
struct Column {
    unsigned type, offset, nullOffset, length, charset;
    int scale;
};

std::vector<Column> columnsOf(Firebird::IMessageMetadata *meta);

// Where each column of a result sits in a compact row record: a bit per
// column for NULL, then each column's fixed part (numbers at their own size,
// for a text the end of its bytes), then the texts' bytes one after another.
struct RowLayout {
    struct Cell {
        unsigned type; // SQL type; any other is read as NULL
        int scale;
        unsigned length; // declared length of a CHAR
        unsigned offset; // of the fixed part
        int prevText;    // the text column before this one, -1 for none
    };
    std::vector<Cell> cells;
    unsigned nullBytes = 0;
    unsigned fixedSize = 0;
};

std::shared_ptr<const RowLayout> layoutOf(const std::vector<Column> &cols);

bool isTextType(unsigned type);

} // namespace detail

// The records of an open query, in blocks that grow with the result.
struct Query::RowStore {
    explicit RowStore(std::shared_ptr<const detail::RowLayout> l) : layout(std::move(l)) {}

    std::shared_ptr<const detail::RowLayout> layout;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    size_t used = 0;
    size_t capacity = 0;
    std::vector<QByteArray> blobs; // scratch: blob texts of the row being kept

    unsigned char *allocate(size_t n)
    {
        if (capacity - used < n) {
            const size_t grown = std::min<size_t>(size_t(1) << 20,
                                                  std::max<size_t>(4096, capacity * 2));
            capacity = std::max(n, grown);
            blocks.emplace_back(new unsigned char[capacity]);
            used = 0;
        }
        unsigned char *p = blocks.back().get() + used;
        used += n;
        return p;
    }

    // A record of the row in the output message msg.
    const unsigned char *keep(const std::vector<detail::Column> &cols, const unsigned char *msg,
                              Firebird::IAttachment *att, Firebird::ITransaction *tra);

    // Whether column col of a record is NULL.
    static bool isNull(const unsigned char *rec, int col)
    {
        return rec[col >> 3] & (1u << (col & 7));
    }

    // The bytes of text column col of a record.
    std::pair<const char *, unsigned> text(const unsigned char *rec, int col) const
    {
        const detail::RowLayout::Cell &c = layout->cells[size_t(col)];
        const unsigned end = readU32(rec + c.offset);
        const unsigned begin = c.prevText < 0
                                   ? 0
                                   : readU32(rec + layout->cells[size_t(c.prevText)].offset);
        return {reinterpret_cast<const char *>(rec) + layout->fixedSize + begin, end - begin};
    }

    static unsigned readU32(const unsigned char *p)
    {
        quint32 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};

} // namespace fbsql
