// Binding: the values set by name written into a statement's input message.

#include "fbsql_detail.h"

#include <limits>

using namespace Firebird;

namespace fbsql::detail {

namespace {

// Byte form of a text parameter; VARCHAR carries it with its exact length.
// Codes and user ids are plain ASCII: those are copied into the buffer kept
// from the last row without a fresh allocation.
// The text the bytes were last made from is kept with them: a row that
// binds that same string again (a user id shared by the user's orders)
// reuses its bytes.
void paramText(const Value &v, QByteArray &out, QString &from)
{
    const QString &s = v.heldText();
    if (s.constData() == from.constData() && s.size() == from.size())
        return;
    from = s;
    const qsizetype n = s.size();
    const QChar *in = s.constData();
    out.resize(n);
    char *dst = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c >= 0x80) {
            out = s.toUtf8();
            return;
        }
        dst[i] = char(c);
    }
}

// Whether a whole number fits a column of the given whole-number type.
bool fitsWhole(qint64 v, unsigned type)
{
    switch (type) {
    case SQL_SHORT:
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    case SQL_LONG:
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    case SQL_INT64:
        return true;
    default:
        return false;
    }
}

// A whole number written in its place as the given whole-number type.
void writeWhole(unsigned char *p, unsigned type, qint64 v)
{
    if (type == SQL_SHORT)
        *reinterpret_cast<qint16 *>(p) = qint16(v);
    else if (type == SQL_LONG)
        *reinterpret_cast<qint32 *>(p) = qint32(v);
    else
        *reinterpret_cast<qint64 *>(p) = v;
}

// A VARCHAR's length and bytes written in its place.
void writeVarying(unsigned char *p, const QByteArray &t)
{
    *reinterpret_cast<unsigned short *>(p) = static_cast<unsigned short>(t.size());
    std::memcpy(p + 2, t.constData(), size_t(t.size()));
}

ISC_QUAD writeBlobText(IAttachment *att, ITransaction *tra, const QString &text)
{
    Status st;
    return guarded([&] {
        ISC_QUAD id{};
        Ref<IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
        const QByteArray data = text.toUtf8();
        int pos = 0;
        while (pos < data.size()) {
            const int len = qMin(32000, int(data.size()) - pos);
            blob->putSegment(&st, unsigned(len), data.constData() + pos);
            pos += len;
        }
        blob->close(&st);
        (void)blob.release(); // close() released it
        return id;
    });
}

} // namespace

void Binding::bind(IStatement *stmt, const QStringList &names, const Params &params,
                   IAttachment *att, ITransaction *tra, Status &st)
{
    guarded([&] {
        if (!m_declared)
            readDeclared(stmt, st);
        const size_t count = m_declaredShape.size();
        if (count != size_t(names.size()))
            throw DatabaseError(QStringLiteral("Parameter count mismatch"));
        findValues(names, params);
        m_texts.resize(count);
        m_textFrom.resize(count);
        if (writeAsDeclared())
            return;
        m_nextShape.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_nextShape[i] = shapeOf(unsigned(i), *m_values[i]);
        // The declared message holds a row of the same shapes only when
        // each value goes in it as it is (a whole number for a scaled
        // column does not).
        const bool declared = m_meta && m_meta.get() == m_declared.get();
        if (!m_meta || m_nextShape != m_shape || (declared && !goesAsDeclared()))
            layOutMessage(st);
        writeMessage(names, att, tra);
    });
}

// What the statement declares of each parameter, read once.
void Binding::readDeclared(IStatement *stmt, Status &st)
{
    m_declared.reset(stmt->getInputMetadata(&st));
    const unsigned n = m_declared->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned type = m_declared->getType(&st, i) & ~1u;
        m_declaredShape.emplace_back(type, m_declared->getLength(&st, i));
        m_declaredPlain.push_back(type == SQL_VARYING ? m_declared->getCharSet(&st, i) == 4
                                                      : m_declared->getScale(&st, i) == 0);
    }
}

// The value of each marker. Names once bound keep their places, so the
// places found last time hold until a parameter is added.
void Binding::findValues(const QStringList &names, const Params &params)
{
    static const Value nullValue;
    const size_t count = m_declaredShape.size();
    m_values.resize(count);
    m_found.resize(count, 0);
    const bool placesKnown = m_foundFor == params.size();
    m_foundFor = params.size();
    for (size_t i = 0; i < count; ++i) {
        const QString &name = names[qsizetype(i)];
        size_t &slot = m_found[i];
        if (!placesKnown && (slot >= params.size() || params[slot].first != name)) {
            slot = 0;
            while (slot < params.size() && params[slot].first != name)
                ++slot;
        }
        m_values[i] = slot < params.size() ? &params[slot].second : &nullValue;
    }
}

// The type and length a parameter goes in. Texts take the declared length
// when they fit, so rows of one statement keep one message shape.
Binding::Shape Binding::shapeOf(unsigned i, const Value &v)
{
    const unsigned declaredType = m_declaredShape[i].first;
    switch (v.type()) {
    case Value::Type::Null:
        return m_declaredShape[i];
    case Value::Type::Int16:
    case Value::Type::Int32:
    case Value::Type::Int64:
        // A whole number that fits its whole-number column goes in the
        // column's own type, sparing the server a conversion per row;
        // one that does not fit goes as it is, for the server to refuse.
        if (m_declaredPlain[i] && fitsWhole(v.heldWhole(), declaredType))
            return m_declaredShape[i];
        if (v.type() == Value::Type::Int16)
            return {SQL_SHORT, sizeof(qint16)};
        if (v.type() == Value::Type::Int32)
            return {SQL_LONG, sizeof(qint32)};
        return {SQL_INT64, sizeof(qint64)};
    case Value::Type::Double:
        return {SQL_DOUBLE, sizeof(double)};
    case Value::Type::Text: {
        if (declaredType == SQL_BLOB)
            return {SQL_BLOB, sizeof(ISC_QUAD)};
        paramText(v, m_texts[i], m_textFrom[i]);
        const unsigned len = unsigned(m_texts[i].size());
        const bool isText = declaredType == SQL_VARYING || declaredType == SQL_TEXT;
        const unsigned declaredLen = m_declaredShape[i].second;
        return {SQL_VARYING, isText && len <= declaredLen ? declaredLen : qMax(1u, len)};
    }
    case Value::Type::Date:
        return {SQL_TYPE_DATE, sizeof(ISC_DATE)};
    case Value::Type::Time:
        return {SQL_TYPE_TIME, sizeof(ISC_TIME)};
    case Value::Type::Timestamp:
        return {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP)};
    }
    return m_nextShape[i]; // not reached: every type is named above
}

// The row written straight into the declared message in one pass, when
// that message is the one laid out and every value goes in it as it is: a
// statement run row after row (an insert per imported order) mostly binds
// so. The rules are shapeOf's for whole numbers and texts, checked here
// without making shapes; any other value, or one that does not fit, gives
// false, and the general path writes the row again.
bool Binding::writeAsDeclared()
{
    if (!m_meta || m_meta.get() != m_declared.get())
        return false;
    unsigned char *const message = std::to_address(m_message.begin());
    for (size_t i = 0; i < m_values.size(); ++i) {
        const Value &v = *m_values[i];
        auto *const null = reinterpret_cast<short *>(message + m_offsets[i].second);
        if (v.isNull()) {
            *null = -1;
            continue;
        }
        if (!m_declaredPlain[i])
            return false;
        unsigned char *const p = message + m_offsets[i].first;
        const auto [type, length] = m_declaredShape[i];
        switch (v.type()) {
        case Value::Type::Int16:
        case Value::Type::Int32:
        case Value::Type::Int64:
            if (!fitsWhole(v.heldWhole(), type))
                return false;
            writeWhole(p, type, v.heldWhole());
            break;
        case Value::Type::Text:
            if (type != SQL_VARYING)
                return false;
            paramText(v, m_texts[i], m_textFrom[i]);
            if (unsigned(m_texts[i].size()) > length)
                return false;
            writeVarying(p, m_texts[i]);
            break;
        default:
            return false;
        }
        *null = 0;
    }
    return true;
}

// Whether the row fits the declared message as it is.
bool Binding::goesAsDeclared() const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (!m_values[i]->isNull() && !(m_nextShape[i] == m_declaredShape[i] && m_declaredPlain[i]))
            return false;
    return true;
}

// The message for the row's shape: the declared one, or one built from it
// with the values' types. A NULL keeps its declared type.
void Binding::layOutMessage(Status &st)
{
    if (goesAsDeclared()) {
        m_declared->addRef();
        m_meta.reset(m_declared.get());
    } else {
        Ref<IMetadataBuilder> b(m_declared->getBuilder(&st));
        for (unsigned i = 0; i < unsigned(m_values.size()); ++i) {
            if (m_values[i]->isNull())
                continue;
            const Shape &shape = m_nextShape[i];
            b->setType(&st, i, shape.first);
            b->setLength(&st, i, shape.second);
            if (shape.first == SQL_VARYING)
                b->setCharSet(&st, i, 4); // UTF8
            else if (shape.first != SQL_BLOB)
                b->setScale(&st, i, 0);
        }
        m_meta.reset(b->getMetadata(&st));
    }
    m_shape = m_nextShape;
    const unsigned count = unsigned(m_values.size());
    m_offsets.resize(count);
    for (unsigned i = 0; i < count; ++i)
        m_offsets[i] = {m_meta->getOffset(&st, i), m_meta->getNullOffset(&st, i)};
    m_message.assign(m_meta->getMessageLength(&st), 0);
}

// Each value in its place, a NULL as its indicator alone.
void Binding::writeMessage(const QStringList &names, IAttachment *att, ITransaction *tra)
{
    unsigned char *const message = std::to_address(m_message.begin());
    for (size_t i = 0; i < m_values.size(); ++i) {
        const Value &v = *m_values[i];
        unsigned char *p = message + m_offsets[i].first;
        *reinterpret_cast<short *>(message + m_offsets[i].second) = v.isNull() ? -1 : 0;
        if (v.isNull())
            continue;
        switch (m_shape[i].first) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            writeWhole(p, m_shape[i].first, v.heldWhole());
            break;
        case SQL_DOUBLE:
            *reinterpret_cast<double *>(p) = v.asDouble();
            break;
        case SQL_VARYING:
            writeVarying(p, m_texts[i]);
            break;
        case SQL_TYPE_DATE:
            *reinterpret_cast<ISC_DATE *>(p) = encodeDate(v.asDate());
            break;
        case SQL_TYPE_TIME:
            *reinterpret_cast<ISC_TIME *>(p) = encodeTime(v.asTime());
            break;
        case SQL_TIMESTAMP: {
            auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(p);
            const QDateTime dt = v.asDateTime();
            ts->timestamp_date = encodeDate(dt.date());
            ts->timestamp_time = encodeTime(dt.time());
            break;
        }
        case SQL_BLOB:
            *reinterpret_cast<ISC_QUAD *>(p) = writeBlobText(att, tra, v.asString());
            break;
        default:
            throw DatabaseError(QStringLiteral("Parameter %1 has a type this client cannot bind")
                                    .arg(names[qsizetype(i)]));
        }
    }
}

} // namespace fbsql::detail
