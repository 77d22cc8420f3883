// The row store: each fetched row kept as one compact record, the cursor
// over the records, and their values decoded when read.

#include "fbsql_detail.h"

#include <algorithm>

using namespace Firebird;

namespace fbsql {

namespace detail {

// The types whose bytes go in the tail of a record. Every blob counts as text, whatever its
// subtype.
bool isTextType(unsigned type)
{
    return type == SQL_VARYING || type == SQL_TEXT || type == SQL_BLOB;
}

namespace {

// Bytes a column takes in the fixed part of a record. A text takes 4 there, for the offset where
// its bytes end. 0 marks a type that is not handled; layoutOf() turns it into type 0, which then
// reads as NULL.
unsigned fixedSizeOf(unsigned type)
{
    switch (type) {
    case SQL_BOOLEAN:
        return 1;
    case SQL_SHORT:
        return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
        return 8;
    default:
        return isTextType(type) ? 4 : 0;
    }
}

QByteArray readBlobBytes(IAttachment *att, ITransaction *tra, ISC_QUAD id)
{
    Status st;
    return guarded([&] {
        Ref<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
        QByteArray data;
        char buf[16384];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof buf, buf, &got);
            // RESULT_SEGMENT means the segment is longer than the buffer: this piece is kept and
            // the next call continues it. Any other code ends the loop.
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                data.append(buf, int(got));
            else
                break;
        }
        blob->close(&st);
        (void)blob.release(); // close() released it
        return data;
    });
}

// The bytes of a VARCHAR or CHAR in the output message, a CHAR without the
// blanks that pad it to its declared length.
std::pair<const char *, unsigned> messageText(unsigned type, const unsigned char *p,
                                              unsigned length)
{
    // A VARCHAR starts with its length in two bytes, and the text follows.
    if (type == SQL_VARYING)
        return {reinterpret_cast<const char *>(p) + 2,
                *reinterpret_cast<const unsigned short *>(p)};
    // Blanks that were part of the CHAR's own value go as well, and an all-blank CHAR becomes an
    // empty text.
    while (length > 0 && p[length - 1] == ' ')
        --length;
    return {reinterpret_cast<const char *>(p), length};
}

// Fits a qint64 up to n = 18; for n = 0 the result is 1.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

} // namespace

std::vector<Column> columnsOf(IMessageMetadata *meta)
{
    Status st;
    std::vector<Column> cols;
    guarded([&] {
        const unsigned n = meta->getCount(&st);
        cols.reserve(n);
        // The lowest bit of a Firebird type code says that the column may be NULL. It is masked
        // off so that the type compares equal to the SQL_ constants: 449 becomes 448, SQL_VARYING.
        for (unsigned i = 0; i < n; ++i)
            cols.push_back({meta->getType(&st, i) & ~1u, meta->getOffset(&st, i),
                            meta->getNullOffset(&st, i), meta->getLength(&st, i),
                            meta->getCharSet(&st, i), meta->getScale(&st, i)});
    });
    return cols;
}

// Places each column in the record: NULL bits first, then the fixed parts without padding.
// INTEGER, VARCHAR, BIGINT give one NULL byte, offsets 1, 5 and 9, and a fixedSize of 17, where
// the text bytes begin.
std::shared_ptr<const RowLayout> layoutOf(const std::vector<Column> &cols)
{
    auto layout = std::make_shared<RowLayout>();
    // Rounded up to whole bytes: 8 columns need 1 byte, 9 need 2.
    layout->nullBytes = unsigned(cols.size() + 7) / 8;
    unsigned offset = layout->nullBytes;
    // A text cell stores only its end, so it also notes the text column before it, whose end is
    // its start; -1 means that there is none.
    int prevText = -1;
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column &c = cols[i];
        const unsigned size = fixedSizeOf(c.type);
        const unsigned type = size ? c.type : 0;
        layout->cells.push_back({type, c.scale, c.length, offset,
                                 isTextType(type) ? prevText : -1});
        if (isTextType(type))
            prevText = int(i);
        offset += size;
    }
    layout->fixedSize = offset;
    return layout;
}

} // namespace detail

using detail::isTextType;

// A record of one row: NULL bits, the fixed parts, the texts' bytes.
const unsigned char *Query::RowStore::keep(const std::vector<detail::Column> &cols,
                                           const unsigned char *msg, IAttachment *att,
                                           ITransaction *tra)
{
    const detail::RowLayout &l = *layout;
    const size_t n = cols.size();
    // The indicator in the message is nonzero for NULL. A type that is not handled counts as NULL
    // too, so its bytes are never copied.
    const auto nullInMessage = [&](size_t i) {
        return l.cells[i].type == 0 || *reinterpret_cast<const short *>(msg + cols[i].nullOffset);
    };
    // The texts' lengths first, so the record is allocated once.
    blobs.resize(n);
    size_t tail = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned type = l.cells[i].type;
        if (!isTextType(type) || nullInMessage(i))
            continue;
        const unsigned char *p = msg + cols[i].offset;
        if (type == SQL_BLOB) {
            // The message holds only the blob's id, so its length is known after reading it. The
            // bytes wait in blobs for the second pass, which saves a second read.
            blobs[i] = detail::readBlobBytes(att, tra, *reinterpret_cast<const ISC_QUAD *>(p));
            tail += size_t(blobs[i].size());
        } else {
            tail += detail::messageText(type, p, cols[i].length).second;
        }
    }
    unsigned char *rec = allocate(l.fixedSize + tail);
    // Only the NULL bits are cleared. The fixed part of a NULL column is not written below, so
    // readers must ask isNull() first.
    std::memset(rec, 0, l.nullBytes);
    unsigned char *text = rec + l.fixedSize;
    // Runs along the tail as the end of the last text copied. The texts "AB", NULL and "XYZ" store
    // the ends 2, 2 and 5, so the third starts at 2 and is 3 bytes long.
    quint32 textEnd = 0;
    for (size_t i = 0; i < n; ++i) {
        const detail::RowLayout::Cell &c = l.cells[i];
        const unsigned char *p = msg + cols[i].offset;
        const bool null = nullInMessage(i);
        // One bit per column: column 10 is bit 2 of byte 1.
        if (null)
            rec[i >> 3] |= static_cast<unsigned char>(1u << (i & 7));
        if (isTextType(c.type)) {
            if (!null) {
                const auto [from, len] = c.type == SQL_BLOB
                                             ? std::pair<const char *, unsigned>(
                                                 blobs[i].constData(), unsigned(blobs[i].size()))
                                             : detail::messageText(c.type, p, c.length);
                if (len)
                    std::memcpy(text + textEnd, from, len);
                if (c.type == SQL_BLOB)
                    blobs[i].clear();
                textEnd += len;
            }
            // Written for a NULL text too, because the next text takes its start from here.
            std::memcpy(rec + c.offset, &textEnd, sizeof textEnd);
        } else if (!null) {
            std::memcpy(rec + c.offset, p, detail::fixedSizeOf(c.type));
        }
    }
    return rec;
}

// Out-of-range rows are clamped: with 5 rows, 9 goes to row 4 and -1 to row 0. Without rows
// nothing changes, the end marks included.
void Query::setRecNo(int row)
{
    if (m_rows.empty())
        return;
    m_cur = qBound(0, row, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
}

void Query::first()
{
    m_cur = 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

// Sets the end mark while the cursor stands on a readable last row, so a loop that runs until the
// end stops at once; prior() clears the mark.
void Query::last()
{
    m_cur = m_rows.empty() ? 0 : int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

// At the last row the cursor stays and only the end mark is set. With 3 rows, the third call from
// row 0 leaves m_cur at 2, so field() still reads the last row.
void Query::next()
{
    m_bof = false;
    if (m_cur + 1 < int(m_rows.size()))
        ++m_cur;
    else
        m_eof = true;
}

// The mirror of next(): on row 0 the cursor stays and the start mark is set.
void Query::prior()
{
    m_eof = false;
    if (m_cur > 0)
        --m_cur;
    else
        m_bof = true;
}

int Query::fieldIndex(const QString &name) const
{
    // Names are nearly always asked in upper case, as the server gives them:
    // a report asking for every cell of thousands of rows makes no copy then.
    const auto it = m_fieldIndex.constFind(name);
    if (it != m_fieldIndex.constEnd())
        return *it;
    // The index keys are upper case, so a name in another case is found on this second try; -1
    // means no such column.
    return m_fieldIndex.value(name.toUpper(), -1);
}

Value Query::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    // The name is checked first, so an unknown field throws even when there are no rows, while a
    // known one gives a null Value.
    if (m_rows.empty())
        return Value();
    return value(m_cur, i);
}

// Compares the Latin-1 name directly with the field names, so the usual exact match needs no
// QString.
Value Query::field(QLatin1StringView name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == name)
            return m_rows.empty() ? Value() : value(m_cur, int(i));
    return field(QString(name)); // another case, or the error that names it
}

// Decodes one cell of a kept record. row and col must be in range, as neither is checked here.
Value Query::value(int row, int col) const
{
    const detail::RowLayout &l = *m_store->layout;
    const unsigned char *rec = m_rows[size_t(row)];
    if (RowStore::isNull(rec, col))
        return Value();
    const detail::RowLayout::Cell &c = l.cells[size_t(col)];
    const unsigned char *p = rec + c.offset;
    // Cells are packed behind the NULL bytes and may lie at odd addresses, so they are copied out
    // rather than read through a cast pointer. The argument only supplies the type.
    const auto raw = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // Firebird keeps NUMERIC and DECIMAL as scaled integers: 12.34 with scale -2 is stored as 1234
    // and becomes 1234 / 100 as a double. Without a negative scale the column's integer type is
    // kept.
    const auto number = [&](qint64 raw, Value (*plain)(qint64)) {
        return c.scale < 0 ? Value::real(double(raw) / double(detail::pow10(-c.scale)))
                           : plain(raw);
    };
    switch (c.type) {
    case SQL_VARYING:
    case SQL_TEXT:
    case SQL_BLOB: {
        const auto [text, len] = m_store->text(rec, col);
        return Value::text(QString::fromUtf8(text, qsizetype(len)));
    }
    case SQL_SHORT:
        return number(raw(qint16()), [](qint64 v) { return Value::int16(qint16(v)); });
    case SQL_LONG:
        return number(raw(qint32()), [](qint64 v) { return Value::int32(qint32(v)); });
    case SQL_INT64:
        return number(raw(qint64()), [](qint64 v) { return Value::int64(v); });
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Value::real(raw(double()));
    case SQL_FLOAT:
        return Value::real(raw(float()));
    case SQL_TYPE_DATE:
        return Value::date(detail::decodeDate(raw(ISC_DATE())));
    case SQL_TYPE_TIME:
        return Value::time(detail::decodeTime(raw(ISC_TIME())));
    case SQL_TIMESTAMP: {
        const auto ts = raw(ISC_TIMESTAMP());
        return Value::timestamp(QDateTime(detail::decodeDate(ts.timestamp_date),
                                          detail::decodeTime(ts.timestamp_time)));
    }
    case SQL_BOOLEAN:
        return Value::int16(*p ? 1 : 0);
    default:
        return Value();
    }
}

// Negative, zero or positive, for sorting. Two NULLs are equal, and a NULL comes before every
// other value.
int CompareValues(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const auto number = [](const Value &v) {
        return v.type() == Value::Type::Int16 || v.type() == Value::Type::Int32
               || v.type() == Value::Type::Int64 || v.type() == Value::Type::Double;
    };
    // Numbers of different types, an Int16 and a Double for instance, are compared as doubles.
    if (number(a) && number(b)) {
        const double x = a.asDouble();
        const double y = b.asDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    switch (a.type()) {
    case Value::Type::Date:
    case Value::Type::Time:
    case Value::Type::Timestamp: {
        // A time alone has no date, so both sides get the same fixed day; then 10:30 and 11:00
        // compare as date-times.
        const QDateTime x = a.type() == Value::Type::Time ? QDateTime(QDate(2000, 1, 1), a.asTime())
                                                          : a.asDateTime();
        const QDateTime y = b.type() == Value::Type::Time ? QDateTime(QDate(2000, 1, 1), b.asTime())
                                                          : b.asDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default:
        // Case is ignored, so "abc" and "ABC" count as equal and the stable sort leaves them in
        // their earlier order.
        return QString::compare(a.asString(), b.asString(), Qt::CaseInsensitive);
    }
}

void Query::sortRows(int col, bool descending)
{
    if (col < 0 || col >= fieldCount() || m_rows.size() < 2)
        return;
    // The record's address identifies the current row while the order changes, so the cursor can
    // follow it to its new place.
    const unsigned char *current = m_rows.empty() ? nullptr : m_rows[size_t(m_cur)];
    // Each value is decoded once here instead of at every comparison.
    std::vector<std::pair<Value, const unsigned char *>> keyed;
    keyed.reserve(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r)
        keyed.emplace_back(value(int(r), col), m_rows[r]);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &x, const auto &y) {
        const int c = CompareValues(x.first, y.first);
        // Descending turns the comparison round rather than the finished list, so equal rows keep
        // their order there too; NULLs then come last.
        return descending ? c > 0 : c < 0;
    });
    for (size_t r = 0; r < keyed.size(); ++r) {
        // Only the pointers move; the records stay where the store put them.
        m_rows[r] = keyed[r].second;
        if (m_rows[r] == current)
            m_cur = int(r);
    }
}

// Finds the first row, counted from the top and not from the cursor, where every named field
// equals its value, and moves the cursor there. Without a match the cursor stays. Text must match
// exactly, case included, unlike in CompareValues().
bool Query::locate(const QStringList &fields, const std::vector<Value> &values)
{
    // Text columns compare their bytes with the value's, so walking a long
    // list decodes only the other columns.
    struct Key {
        int col;
        const Value *value;
        bool asBytes;
        QByteArray bytes;
    };
    std::vector<Key> keys;
    for (int k = 0; k < fields.size(); ++k) {
        const int i = fieldIndex(fields[k]);
        if (i < 0)
            throw DatabaseError(QStringLiteral("Field '%1' not found").arg(fields[k]));
        // Fewer values than fields can match nothing, so the search gives up without moving the
        // cursor.
        if (size_t(k) >= values.size())
            return false;
        const Value &v = values[size_t(k)];
        const bool asBytes = m_store && isTextType(m_store->layout->cells[size_t(i)].type)
                             && !v.isNull();
        // The key points into values instead of copying; the caller's vector outlives keys. A null
        // value is not compared as bytes but goes through value() below.
        keys.push_back({i, &v, asBytes, asBytes ? v.asString().toUtf8() : QByteArray()});
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const unsigned char *rec = m_rows[r];
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k) {
            const Key &key = keys[k];
            if (key.asBytes) {
                if (RowStore::isNull(rec, key.col)) {
                    match = false;
                } else {
                    const auto [text, len] = m_store->text(rec, key.col);
                    // Lengths are compared first, so "AB" does not match "ABC". keep() stored a
                    // CHAR without its padding, so the value searched for must not carry it
                    // either.
                    match = qsizetype(len) == key.bytes.size()
                            && std::memcmp(text, key.bytes.constData(), len) == 0;
                }
            } else {
                match = value(int(r), key.col) == *key.value;
            }
        }
        if (match) {
            setRecNo(int(r));
            return true;
        }
    }
    return false;
}

} // namespace fbsql
