// Errors: the server's status vector turned into DatabaseError, and the
// one-line form of an error for logs.

#include "fbsql.h"
#include "fbstatus.h"

#include <ibase.h>

#include <QRegularExpression>

using namespace Firebird;

namespace fbsql {

namespace detail {

// Formats the whole status as text, gathers its error codes, derives the SQL code from the same
// vector and throws all three as one DatabaseError. It never returns, which lets guarded() end its
// catch block without a value.
void ThrowDatabaseError(const FbException &e)
{
    const IStatus *st = e.getStatus();
    char buf[4096];
    Master()->getUtilInterface()->formatStatus(buf, sizeof buf, const_cast<IStatus *>(st));
    std::vector<intptr_t> codes;
    const intptr_t *v = st->getErrors();
    // The vector is a run of clusters. A counted string takes three slots (kind, length, pointer),
    // the others two; a wrong step would read an argument as a kind. So gds, code, cstring,
    // length, pointer, end moves by 2, then 3, and yields one code.
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds)
            codes.push_back(v[1]);
        if (kind == isc_arg_cstring)
            v += 3;
        else
            v += 2;
    }
    const int sqlCode = int(isc_sqlcode(st->getErrors()));
    throw DatabaseError(QString::fromUtf8(buf).trimmed(), sqlCode, std::move(codes));
}

} // namespace detail

DatabaseError::DatabaseError(const QString &message, int sqlCode, std::vector<intptr_t> codes)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlCode(sqlCode),
      m_codes(std::move(codes))
{
}

bool DatabaseError::hasCode(intptr_t code) const
{
    for (intptr_t c : m_codes)
        if (c == code)
            return true;
    return false;
}

// Joins the lines with ": " and drops each leading dash, so "first", "-second" becomes "first:
// second".
QString ErrorLine(const std::exception &error)
{
    static const QRegularExpression sqlCode(QStringLiteral("^SQL error code = -?\\d+$"));
    QStringList parts;
    const QStringList lines = QString::fromUtf8(error.what()).split(u'\n');
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !sqlCode.match(text).hasMatch())
            parts << (text.startsWith(u'-') ? text.mid(1) : text);
    }
    return parts.join(QStringLiteral(": "));
}

ConversionError::ConversionError(const QString &message) : std::runtime_error(message.toStdString())
{
}

} // namespace fbsql
