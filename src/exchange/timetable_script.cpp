/*
 * Turns one line of script text into checked column values, or into a reason for refusing it.
 * AcceptTimetableLine sends the line through tokenize, InsertReader and checked in that order, and
 * each of them throws a Refusal at the first thing it cannot take. The line's own text never
 * becomes SQL: TimetableInsertSql builds a fresh statement from the column names, and the values
 * travel apart from it. Nothing is kept between calls, so lines can be judged in any order.
 */
#include "exchange/timetable_script.h"

#include "exchange/exchange_text.h"
#include "exchange/import_format.h"
#include "exchange/upload_format.h"
#include "order_rules/DayNightOrder.h"

#include <QLatin1StringView>
#include <QStringList>

#include <limits>
#include <optional>

namespace ovra {

namespace {

// Decides how checked treats a value: a Key must equal the current scheme or year, the integers
// must fit their width, a Date refuses bare numbers, and Text turns them into digits.
enum class ColumnKind { Key, Integer16, Integer32, Date, Text };

struct WeekColumn {
    QLatin1StringView name;
    ColumnKind kind;
};

// The one list of columns that both the acceptance of a line and the building of the insert
// consult; a column added here passes through both.
constexpr WeekColumn WeekColumns[] = {
    {QLatin1StringView("SKEMA"), ColumnKind::Key},
    {QLatin1StringView("JAAR"), ColumnKind::Key},
    {QLatin1StringView("PERIODE"), ColumnKind::Integer16},
    {QLatin1StringView("FROMDTE"), ColumnKind::Date},
    {QLatin1StringView("TODTE"), ColumnKind::Date},
    {QLatin1StringView("NOTE"), ColumnKind::Text},
    {QLatin1StringView("POSTDTE"), ColumnKind::Date},
    {QLatin1StringView("MNTH"), ColumnKind::Integer32},
    {QLatin1StringView("YR"), ColumnKind::Integer32},
};

// The comparison is case-sensitive and relies on tokenize having put words in upper case, so a
// script's "periode" is found as PERIODE. The pointer refers to the static table and stays valid.
const WeekColumn *findColumn(const QString &name)
{
    for (const WeekColumn &c : WeekColumns) {
        if (name == c.name)
            return &c;
    }
    return nullptr;
}

// Why a line is refused; thrown inside the parser, caught at its door.
struct Refusal {
    QString reason;
};

struct Token {
    enum class Type { Word, Number, Quoted, Symbol, End };
    Type type = Type::End;
    QString text; // words upper case; quoted text with '' undone
};

// Only ASCII letters count, so outside quotes an accented letter is refused as an unexpected
// character.
bool isWordStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isWordPart(QChar c)
{
    return isWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// Splits a line into tokens, closed by an End token. For example, VALUES (-5,'a''b') gives the
// word VALUES, the symbol (, the symbol -, the number 5, a comma, the quoted text a'b, the symbol
// ) and End. Signs stay separate from their digits; literal joins them.
std::vector<Token> tokenize(const QString &line)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line[i];
        // Control characters such as tabs and a trailing carriage return count as blanks here.
        if (c.unicode() <= u' ') {
            ++i;
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordPart(line[i]))
                ++i;
            tokens.push_back({Token::Type::Word, line.mid(start, i - start).toUpper()});
        } else if (c >= u'0' && c <= u'9') {
            // Only digits are gathered: 12AB becomes the number 12 and the word AB, which the
            // reader then refuses, and the point in 1.5 is an unexpected character.
            const qsizetype start = i;
            while (i < n && line[i] >= u'0' && line[i] <= u'9')
                ++i;
            tokens.push_back({Token::Type::Number, line.mid(start, i - start)});
        } else if (c == u'\'') {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    throw Refusal{QStringLiteral("unterminated quoted text")};
                if (line[i] == u'\'') {
                    // Two quotes in a row stand for one quote inside the text, so 'it''s' reads as
                    // it's. The bound check covers a closing quote that is the line's last
                    // character.
                    if (i + 1 < n && line[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += line[i++];
            }
            tokens.push_back({Token::Type::Quoted, text});
        } else if (QStringLiteral("(),;+-").contains(c)) {
            tokens.push_back({Token::Type::Symbol, QString(c)});
            ++i;
        } else {
            throw Refusal{QStringLiteral("unexpected character '%1'").arg(c)};
        }
    }
    // InsertReader depends on this last token: it can look at the current token without a bounds
    // check, because next never steps past End.
    tokens.push_back({Token::Type::End, QString()});
    return tokens;
}

// Reads one INSERT INTO T_WEEKS statement from the tokens of a line.
class InsertReader {
public:
    explicit InsertReader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    // Walks the statement once from left to right and appends to both lists, which may be partly
    // filled when a Refusal is thrown. Whether there are as many values as columns is left to
    // acceptedFields.
    void read(QStringList &columns, std::vector<ScriptValue> &values)
    {
        const QString notAnInsert = QStringLiteral("not an insert into T_WEEKS");
        expectWord(QStringLiteral("INSERT"), notAnInsert);
        expectWord(QStringLiteral("INTO"), notAnInsert);
        expectWord(QStringLiteral("T_WEEKS"), notAnInsert);
        expectSymbol(u'(', QStringLiteral("no column list"));
        // A comma commits the loop to another name, so both an empty list and a trailing comma as
        // in (SKEMA,) are refused.
        do {
            const Token &t = next();
            if (t.type != Token::Type::Word)
                throw Refusal{QStringLiteral("a column name is missing")};
            columns << t.text;
        } while (nextSymbolIs(u','));
        expectSymbol(u')', QStringLiteral("the column list is not closed"));
        expectWord(QStringLiteral("VALUES"), QStringLiteral("no VALUES list"));
        expectSymbol(u'(', QStringLiteral("no VALUES list"));
        do {
            // Positions in the reasons count from 1, hence the size before the push plus one.
            values.push_back(literal(int(values.size()) + 1));
        } while (nextSymbolIs(u','));
        expectSymbol(u')', QStringLiteral("the VALUES list is not closed"));
        // The semicolon is optional, but End must follow in either case. Whether one was read
        // selects the reason: "; INSERT" after the list is a second statement, a bare word there
        // is text after the statement.
        const bool ended = nextSymbolIs(u';');
        if (peek().type != Token::Type::End) {
            throw Refusal{ended ? QStringLiteral("a second statement on the line")
                                : QStringLiteral("text after the statement")};
        }
    }

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;

    const Token &peek() const { return m_tokens[m_pos]; }

    // The reference stays valid after further calls, since the token vector does not change while
    // reading; literal relies on this when it takes a second token.
    const Token &next()
    {
        const Token &t = m_tokens[m_pos];
        if (t.type != Token::Type::End)
            ++m_pos;
        return t;
    }

    // Moves on only when the symbol matches, so a failed test leaves the token for the next check;
    // the list loops depend on that.
    bool nextSymbolIs(QChar symbol)
    {
        if (peek().type == Token::Type::Symbol && peek().text == symbol) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expectWord(const QString &word, const QString &reason)
    {
        const Token &t = next();
        if (t.type != Token::Type::Word || t.text != word)
            throw Refusal{reason};
    }

    void expectSymbol(QChar symbol, const QString &reason)
    {
        if (!nextSymbolIs(symbol))
            throw Refusal{reason};
    }

    // Takes one value of the VALUES list. Function calls, expressions and column names are not
    // literals: the first token is refused here, or what follows a literal fails the reader's
    // check for a comma or closing bracket.
    ScriptValue literal(int position)
    {
        const Token &t = next();
        ScriptValue v;
        // A fresh ScriptValue is already Null.
        if (t.type == Token::Type::Word && t.text == QLatin1StringView("NULL"))
            return v;
        // The word DATE is dropped and the quoted text kept, so DATE '2013-10-01' and '2013-10-01'
        // give the same value. DATE without a quoted text falls through to the refusal.
        if (t.type == Token::Type::Word && t.text == QLatin1StringView("DATE")
            && peek().type == Token::Type::Quoted) {
            v.kind = ScriptValue::Kind::Text;
            v.text = next().text;
            return v;
        }
        if (t.type == Token::Type::Quoted) {
            v.kind = ScriptValue::Kind::Text;
            v.text = t.text;
            return v;
        }
        QString digits;
        // Blanks are gone by now, so "- 5" reads as -5 too.
        if (t.type == Token::Type::Symbol && (t.text == u'-' || t.text == u'+')
            && peek().type == Token::Type::Number) {
            digits = t.text + next().text;
        } else if (t.type == Token::Type::Number) {
            digits = t.text;
        } else {
            throw Refusal{QStringLiteral("value %1 is not a literal").arg(position)};
        }
        bool ok = false;
        // The sign is joined before converting, so -9223372036854775808 still fits 64 bits while
        // 9223372036854775808 is refused.
        v.integer = digits.toLongLong(&ok, 10);
        if (!ok)
            throw Refusal{QStringLiteral("value %1 is out of range").arg(position)};
        v.kind = ScriptValue::Kind::Integer;
        return v;
    }
};

QString shown(const ScriptValue &v)
{
    switch (v.kind) {
    case ScriptValue::Kind::Null:
        return QStringLiteral("NULL");
    case ScriptValue::Kind::Integer:
        return QString::number(v.integer);
    case ScriptValue::Kind::Text:
        break;
    }
    return u'\'' + v.text + u'\'';
}

// An integer column takes a number, or a number in quotes, within its width.
std::optional<ScriptValue> asInteger(const ScriptValue &v, qint64 low, qint64 high)
{
    // Null passes through unchanged, since the range applies to integers alone; a caller that
    // cannot take Null must test for it, as the Key case does.
    ScriptValue r = v;
    if (v.kind == ScriptValue::Kind::Text) {
        const std::optional<int> number = ParseWholeNumber(v.text);
        if (!number)
            return std::nullopt;
        r = ScriptValue{ScriptValue::Kind::Integer, *number, QString()};
    }
    if (r.kind == ScriptValue::Kind::Integer && (r.integer < low || r.integer > high))
        return std::nullopt;
    return r;
}

// The value as the column takes it, or a refusal.
ScriptValue checked(const WeekColumn &column, const ScriptValue &v, int schemeId, int yearIndex)
{
    const QString name = column.name;
    constexpr qint64 int32Low = std::numeric_limits<qint32>::min();
    constexpr qint64 int32High = std::numeric_limits<qint32>::max();
    switch (column.kind) {
    case ColumnKind::Key: {
        const bool scheme = name == QLatin1StringView("SKEMA");
        const int wanted = scheme ? schemeId : yearIndex;
        const std::optional<ScriptValue> key = asInteger(v, int32Low, int32High);
        // With scheme 12, both 12 and '12' pass, while 13 and NULL are refused. This keeps a
        // script from adding rows to a scheme or year other than the one whose weeks are being
        // replaced.
        if (!key || key->kind != ScriptValue::Kind::Integer || key->integer != wanted) {
            throw Refusal{QStringLiteral("%1 %2 is not the current %3 %4")
                              .arg(name, shown(v),
                                   scheme ? QStringLiteral("scheme") : QStringLiteral("water year"),
                                   QString::number(wanted))};
        }
        return *key;
    }
    case ColumnKind::Integer16:
    case ColumnKind::Integer32: {
        // The width is tested before the week range: PERIODE 40000 exceeds 16 bits and is refused
        // as no whole number for the column, while 54 fits and is refused by the week check below.
        const bool narrow = column.kind == ColumnKind::Integer16;
        const std::optional<ScriptValue> number =
            asInteger(v, narrow ? std::numeric_limits<qint16>::min() : int32Low,
                      narrow ? std::numeric_limits<qint16>::max() : int32High);
        if (!number)
            throw Refusal{QStringLiteral("%1 takes a whole number, not %2").arg(name, shown(v))};
        // The database keeps weeks of the water year only; such a line is
        // refused here, so that it cannot end the whole time table's import.
        if (name == QLatin1StringView("PERIODE") && number->kind == ScriptValue::Kind::Integer
            && (number->integer < 1 || number->integer > 53))
            throw Refusal{QStringLiteral("PERIODE %1 is not a week of the water year (1 to 53)")
                              .arg(number->integer)};
        return *number;
    }
    case ColumnKind::Date:
        // Quoted text passes without a look at its form, and so does Null.
        if (v.kind == ScriptValue::Kind::Integer)
            throw Refusal{QStringLiteral("%1 takes a date in quotes, not %2").arg(name, shown(v))};
        return v;
    case ColumnKind::Text:
        // The digits come from the parsed number, so a bare 007 becomes the text 7, while '007' in
        // quotes keeps its zeros.
        if (v.kind == ScriptValue::Kind::Integer)
            return ScriptValue{ScriptValue::Kind::Text, 0, QString::number(v.integer)};
        return v;
    }
    return v;
}

// Checks the names first, then the count, then the values, so a line with several faults gives the
// reason found first.
std::vector<TimetableField> acceptedFields(const QString &line, int schemeId, int yearIndex)
{
    QStringList columns;
    std::vector<ScriptValue> values;
    InsertReader(tokenize(line)).read(columns, values);

    std::vector<const WeekColumn *> known;
    for (const QString &name : columns) {
        const WeekColumn *column = findColumn(name);
        if (!column)
            throw Refusal{QStringLiteral("unknown column %1").arg(name)};
        // Names are in upper case by now, so skema and SKEMA count as the same column.
        if (columns.count(name) > 1)
            throw Refusal{QStringLiteral("column %1 is named twice").arg(name)};
        known.push_back(column);
    }
    // Only columns that are present reach the Key check, so a line leaving one out would otherwise
    // escape the comparison with the current scheme and year.
    if (!columns.contains(QStringLiteral("SKEMA")) || !columns.contains(QStringLiteral("JAAR")))
        throw Refusal{QStringLiteral("SKEMA and JAAR must both be given")};
    // Must come before the loop below, which uses one index for known, values and columns.
    if (values.size() != size_t(columns.size())) {
        throw Refusal{
            QStringLiteral("%1 columns but %2 values").arg(columns.size()).arg(values.size())};
    }
    std::vector<TimetableField> fields;
    for (size_t i = 0; i < values.size(); ++i) {
        const ScriptValue value = checked(*known[i], values[i], schemeId, yearIndex);
        fields.push_back({columns[qsizetype(i)], value});
    }
    return fields;
}

} // namespace

QString TimetableScriptName(const QString &ftpRemotePath, const QString &yearDescr)
{
    return ftpRemotePath + QStringLiteral("_weektimetable_") + OrderYearPart(yearDescr)
           + QStringLiteral(".sql");
}

QString LocalTimetableScriptName(const QString &ftpRemotePath, const QString &yearDescr)
{
    return SafeFileName(ftpRemotePath) + QStringLiteral("_weektimetable_")
           + SafeFileName(OrderYearPart(yearDescr)) + QStringLiteral(".sql");
}

QString RemoteTimetablePath(const QString &ftpRemotePath, const QString &scriptName)
{
    return u'/' + ftpRemotePath + u'/' + scriptName;
}

// A Refusal does not leave this function; it comes back as the verdict and its reason.
TimetableLine AcceptTimetableLine(const QString &line, int schemeId, int yearIndex)
{
    TimetableLine result;
    // The result starts with the verdict Blank, so it can be returned as it is.
    if (TrimBlanks(line).isEmpty())
        return result;
    if (line.size() > MaxExchangeLineLength) {
        result.verdict = TimetableLine::Verdict::Refused;
        result.reason = LineTooLongText();
        return result;
    }
    try {
        // The fields are assigned only when the whole line has passed, so a refused line carries
        // none.
        result.fields = acceptedFields(line, schemeId, yearIndex);
        result.verdict = TimetableLine::Verdict::Accepted;
    } catch (const Refusal &refusal) {
        result.verdict = TimetableLine::Verdict::Refused;
        result.reason = refusal.reason;
    }
    return result;
}

QString TimetableInsertSql(const std::vector<TimetableField> &fields)
{
    QStringList columns;
    QStringList params;
    // A skipped name is left out of both lists, which keeps each column paired with its parameter.
    for (const TimetableField &f : fields) {
        // Only names of the known columns reach the text; values stay parameters.
        if (!findColumn(f.column))
            continue;
        columns << f.column;
        params << u':' + f.column;
    }
    return QStringLiteral("INSERT INTO T_WEEKS (%1) VALUES (%2)")
        .arg(columns.join(u','), params.join(u','));
}

} // namespace ovra
