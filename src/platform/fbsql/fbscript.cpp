// SQL text read as the server reads it, quotes and comments passed over: a
// script cut into its statements, and named markers turned into "?".

#include "fbsql.h"

namespace fbsql {

namespace {

// One past the end of the quoted text or name that opens at i, a doubled
// quote standing for itself; the end of the text when it is not closed.
int quotedEnd(const QString &sql, int i)
{
    const QChar quote = sql[i];
    const int n = sql.size();
    int j = i + 1;
    while (j < n) {
        if (sql[j] == quote) {
            if (j + 1 < n && sql[j + 1] == quote) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    return qMin(n, j + 1);
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// One past the end of the comment that opens at i ("--" up to the line
// break, "/* */"), or i itself when none opens there.
int commentEnd(const QString &sql, int i)
{
    const int n = sql.size();
    if (i + 1 >= n)
        return i;
    if (sql[i] == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-')) {
        const int end = sql.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? n : end;
    }
    if (sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) {
        const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

} // namespace

QStringList Database::splitScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const int n = script.size();
    int i = 0;
    bool content = false; // the statement so far holds more than blanks and comments
    while (i < n) {
        const QChar c = script[i];
        if (const int stop = commentEnd(script, i); stop > i) {
            cur += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (isQuote(c)) {
            const int stop = quotedEnd(script, i);
            cur += script.mid(i, stop - i);
            i = stop;
            content = true;
            continue;
        }
        if (!content
            && script.mid(i, 8).compare(QStringLiteral("SET TERM"), Qt::CaseInsensitive) == 0) {
            // SET TERM <new> <old>
            int j = i + 8;
            while (j < n && script[j].isSpace())
                ++j;
            int k = j;
            while (k < n && !script[k].isSpace())
                ++k;
            const QString newTerm = script.mid(j, k - j);
            const int end = script.indexOf(term, k);
            i = end < 0 ? n : end + term.size();
            term = newTerm;
            cur.clear();
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            const QString stmt = cur.trimmed();
            if (content)
                out << stmt;
            cur.clear();
            content = false;
            i += term.size();
            continue;
        }
        if (!c.isSpace())
            content = true;
        cur += c;
        ++i;
    }
    // A last statement without a terminator, if it holds more than comments.
    if (content)
        out << cur.trimmed();
    return out;
}

QString Query::convertNamed(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int stop = isQuote(c) ? quotedEnd(sql, i) : commentEnd(sql, i);
        if (stop > i) {
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n
            && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n
                   && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')
                       || sql[j] == QLatin1Char('$')))
                ++j;
            if (names)
                *names << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace fbsql
