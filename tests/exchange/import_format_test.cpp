/*
 * Tests the way from a downloaded order file to orders ready to store: bytes are cut into lines,
 * OrderFileIndex hands each user their lines, and OrderFromLine turns a line into a DayNightOrder.
 * The order tests start from one example line and change a field with withField, so a case shows
 * just the value that matters. Refused values come as fbsql::ConversionError, whose message is
 * compared in full. The index tests take their expected lines from ExchangeTextLines, whose own
 * cutting LineEnds checks. Neither a database nor a server is needed.
 */
#include "exchange/exchange_text.h"
#include "exchange/import_format.h"
#include "exchange/upload_format.h"
#include "platform/fbsql/fbsql.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// The day and night example line as the central system sends it back.
const QString ExampleLine = QStringLiteral(
    "3,20,A12,14,A,K,120,80,0,A,12,A,12,B,6,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,"
    ",12,3360,30,06:00,SYSDBA, 4.5306437500000000E+004");

// The example line with field n (from 1) replaced.
QString withField(int n, const QString &value)
{
    // The example line has 46 fields. Fields 7 to 9 are the rates A to C, and slot k has its
    // letter in field 8 + 2k and its hours in field 9 + 2k, so the 16 slots fill fields 10 to 41;
    // field 44 is the opening time. A value holding a comma would shift the fields after it.
    QStringList fields = ExampleLine.split(u',');
    fields[n - 1] = value;
    return fields.join(u',');
}

// Slots 1 to 3 carry the letters A, A and B, so the rates 120, 120 and 80. The sign goes to the
// rates and not to the hours; the other slots stay empty.
std::array<OrderSlot, SlotCount> exampleSlots(int sign)
{
    std::array<OrderSlot, SlotCount> s;
    s[0] = {sign * 120, 12};
    s[1] = {sign * 120, 12};
    s[2] = {sign * 80, 6};
    return s;
}

TEST(PickField, Cases)
{
    // The field number counts from 0, so a delimiter at the start of the line makes field 0 empty.
    // A field needs a delimiter that closes it, which is why "abc" has none. Blanks and a CR
    // around the field are cut off, and a number out of range gives an empty text.
    const struct {
        const char *line;
        const char *delimiter;
        int n;
        const char *field;
    } cases[] = {
        {"a,b,c", ",", 0, "a"},        {"a,b,c", ",", 1, "b"},
        {"a,b,c", ",", 2, ""}, // no delimiter closes the last field
        {",a, b ,c,", ",", 2, "b"},    {",a,,c,", ",", 2, ""},
        {",a,b,", ",", 7, ""},         {",a,b,", ",", -1, ""},
        {"x\ty\tz", "Tab", 1, "y"},    {"x y z", "Space", 1, "y"},
        {"x||y||z", "||", 1, "y"},     {"abc", ",", 0, ""},
        {",A12   \r,", ",", 1, "A12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PickField(QString::fromLatin1(c.line), QString::fromLatin1(c.delimiter), c.n),
                  QString::fromLatin1(c.field));
    }
}

TEST(OrderFromLine, ExampleLine)
{
    // Fields 1 and 2 of the line do not say where the order is stored.
    const DayNightOrder order = OrderFromLine(ExampleLine, 5, 21);
    EXPECT_EQ(order.SCHEME, 5);
    EXPECT_EQ(order.YR, 21);
    EXPECT_EQ(order.USERID, QStringLiteral("A12"));
    EXPECT_EQ(order.WEEKNO, 14);
    EXPECT_EQ(order.ORDERTYPE, QStringLiteral("A"));
    EXPECT_EQ(order.WATERTYPE, QStringLiteral("K"));
    EXPECT_EQ(order.OPENTIME, QStringLiteral("06:00"));
    EXPECT_EQ(order.Slots, exampleSlots(1));
    // The totals are worked out from the slots: 120 * 12 + 120 * 12 + 80 * 6 = 3360 in 12 + 12 + 6
    // = 30 hours. Fields 42 and 43 hold the same numbers here but are not the source.
    EXPECT_EQ(order.TOTALQ, 3360);
    EXPECT_EQ(order.TOTALH, 30);
    EXPECT_TRUE(order.NOTE.isEmpty());
}

TEST(OrderFromLine, CancelOrderStoresNegativeRates)
{
    // Field 5 alone changes: the line's rates are still positive, and the letter K turns them
    // round. The total volume follows the rates, the hours do not.
    const DayNightOrder order = OrderFromLine(withField(5, QStringLiteral("K")), 3, 20);
    EXPECT_EQ(order.ORDERTYPE, QStringLiteral("K"));
    EXPECT_EQ(order.Slots, exampleSlots(-1));
    EXPECT_EQ(order.TOTALQ, -3360);
    EXPECT_EQ(order.TOTALH, 30);
}

TEST(OrderFromLine, SlotLetters)
{
    // Slot 1 has its letter in field 10 and its hours in field 11, and field 7 is rate A. A letter
    // must be a capital A, B or C. A rate of 0 empties the slot, but hours of 0 do not: {120, 0}
    // counts as filled.
    const struct {
        const char *name;
        int field;
        const char *value;
        OrderSlot slot1;
    } cases[] = {
        {"lower case letter", 10, "a", {}},
        {"other letter", 10, "D", {}},
        {"empty letter", 10, "", {}},
        {"letter with blanks", 10, " B ", {80, 12}},
        {"rate C", 10, "C", {}}, // rate C is 0 on this line
        {"rate A of 0", 7, "0", {}},
        {"hours 0 stay 0", 11, "0", {120, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DayNightOrder order = OrderFromLine(withField(c.field, QString::fromLatin1(c.value)),
                                                  3, 20);
        EXPECT_EQ(order.Slots[0], c.slot1);
        // An empty slot keeps no hours even though its field says 12.
        EXPECT_EQ(order.Slots[0].isEmpty(), !order.Slots[0].H.has_value());
    }
}

TEST(OrderFromLine, MalformedNumbersNameTheValue)
{
    // Numbers that no slot uses are checked as well: rate C in field 9 has no letter pointing to
    // it, and field 41 holds the hours of slot 16, which is empty on this line.
    const struct {
        int field;
        const char *value;
        const char *message;
    } cases[] = {
        {4, "12a", "'12a' is not a valid integer value"},
        {7, "1.5", "'1.5' is not a valid integer value"},
        {9, "", "'' is not a valid integer value"},
        {13, "6h", "'6h' is not a valid integer value"},
        {41, "x", "'x' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            OrderFromLine(withField(c.field, QString::fromLatin1(c.value)), 3, 20);
            ADD_FAILURE() << "no error";
        } catch (const fbsql::ConversionError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // A line cut short lacks hours fields.
    EXPECT_THROW(OrderFromLine(ExampleLine.left(40), 3, 20), fbsql::ConversionError);
}

// A line's numbers read as the order rules read a number: a sign, blanks
// and white space beyond ASCII around the digits, leading zeros.
TEST(OrderFromLine, NumbersReadAsTheOrderRulesReadThem)
{
    // The value counts, not the length of its text, so any number of leading zeros may stand
    // before 32767. \xA0 becomes the no-break space U+00A0 through fromLatin1.
    const struct {
        const char *week;
        int read;
    } cases[] = {
        {"12", 12},
        {" 7 ", 7},
        {"+12", 12},
        {"-0", 0},
        {"007", 7},
        {"\xA0"
         "25\xA0",
         25},
        {"000000000032767", 32767},
        {"-32768", -32768},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.week);
        EXPECT_EQ(OrderFromLine(withField(4, QString::fromLatin1(c.week)), 3, 20).WEEKNO, c.read);
    }
}

TEST(OrderFromLine, ValuesOutsideTheirColumnsAreRefused)
{
    // withField starts from the example line each time, so the case that needs the letter K and
    // another rate cuts this line itself: sections 0 to 5 are fields 1 to 6, and section 7 is
    // field 8.
    const QString cancel = withField(5, QStringLiteral("K"));
    // Cut to 16 bits, 65548 would pass as 12 and -65536 as 0, so the range must be checked before
    // narrowing. The rate -2147483648 can be read, but its negation does not fit 32 bits. The
    // totals overflow as sums: 2147483647 * 24 + 80 * 6 = 51539608008, and 32767 + 12 + 6 = 32785.
    const struct {
        const char *name;
        QString line;
        const char *message;
    } cases[] = {
        {"hours above a small integer", withField(11, QStringLiteral("65548")),
         "'65548' is out of range for the hours of slot 1"},
        {"hours below a small integer", withField(13, QStringLiteral("-65536")),
         "'-65536' is out of range for the hours of slot 2"},
        {"hours of an empty slot", withField(17, QStringLiteral("32768")),
         "'32768' is out of range for the hours of slot 4"},
        {"week", withField(4, QStringLiteral("70000")), "'70000' is out of range for the week"},
        {"a cancel rate that cannot be negated",
         cancel.section(u',', 0, 5) + QStringLiteral(",-2147483648,") + cancel.section(u',', 7),
         "'2147483648' is out of range for the flow rate of slot 1"},
        {"total volume", withField(7, QStringLiteral("2147483647")),
         "'51539608008' is out of range for the total volume"},
        {"total hours", withField(11, QStringLiteral("32767")),
         "'32785' is out of range for the total hours"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            OrderFromLine(c.line, 3, 20);
            ADD_FAILURE() << "no error";
        } catch (const fbsql::ConversionError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // The ends of the ranges are stored as they stand.
    EXPECT_EQ(OrderFromLine(withField(4, QStringLiteral("32767")), 3, 20).WEEKNO, 32767);
    EXPECT_EQ(OrderFromLine(withField(11, QStringLiteral("-32768")), 3, 20).Slots[0],
              (OrderSlot{120, -32768}));
}

// An opening time no clock shows ends its user's import, naming the value.
TEST(OrderFromLine, OpenTimesOutsideHhMmAreRefused)
{
    for (const char *bad : {"25:00", "8am", "07:30:00", "12:60", "6:00", "06.00"}) {
        SCOPED_TRACE(bad);
        try {
            OrderFromLine(withField(44, QLatin1String(bad)), 3, 20);
            ADD_FAILURE() << "no error";
        } catch (const fbsql::ConversionError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid open time (empty or hh:mm, "
                                                  "from 00:00 to 23:59)")
                                       .arg(QLatin1String(bad)));
        }
    }
    for (const char *good : {"", "00:00", "23:59"})
        EXPECT_EQ(OrderFromLine(withField(44, QLatin1String(good)), 3, 20).OPENTIME,
                  QLatin1String(good));
}

TEST(OrderFromLine, LineTooLongEndsItsUsersImport)
{
    // The zeros are no valid opening time either, yet the message names the length, so that check
    // comes first.
    const QString longLine = withField(44, QString(5000, u'0'));
    try {
        OrderFromLine(longLine, 3, 20);
        ADD_FAILURE() << "no error";
    } catch (const fbsql::ConversionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("the line is longer than 4096 characters"));
    }
    // The index still hands it to its user, whose import it then ends.
    const OrderFileIndex index = OrderFileIndex::fromBytes(longLine.toLatin1());
    EXPECT_EQ(index.linesOf(QStringLiteral("A12")), QStringList{longLine});
    // With 3800 zeros in field 45 the line has about 3930 characters, within the limit, and a long
    // field alone stops nothing.
    EXPECT_EQ(OrderFromLine(withField(45, QString(3800, u'0')), 3, 20).WEEKNO, 14);
}

TEST(OrderFromLine, UploadedLineComesBackAsTheSameOrder)
{
    // OrderFromLine works out the totals itself, so the order sent must carry the right ones to
    // compare equal: 600 + 1080 + 240 = 1920 in 10 + 12 + 4 = 26 hours. Rate 60 comes back after
    // 90, so mixed-up letters or slots would show.
    DayNightOrder sent;
    sent.SCHEME = 3;
    sent.YR = 20;
    sent.USERID = QStringLiteral("B7");
    sent.WEEKNO = 9;
    sent.ORDERTYPE = QStringLiteral("O");
    sent.WATERTYPE = QStringLiteral("F");
    sent.OPENTIME = QStringLiteral("18:30");
    sent.Slots[3] = {60, 10};
    sent.Slots[8] = {90, 12};
    sent.Slots[15] = {60, 4};
    sent.TOTALQ = 60 * 10 + 90 * 12 + 60 * 4;
    sent.TOTALH = 26;
    const QString line = DayNightUploadLine(sent, CountFlowRateChanges(sent.flowRates()).FlowRates,
                                            {3, 20, QDateTime(QDate(2024, 2, 1), QTime(8, 0))});
    EXPECT_EQ(OrderFromLine(line, 3, 20), sent);
}

TEST(OrderFileIndex, LinesOfEachUserInFileOrder)
{
    // The week tells the lines of A12 apart: 14, 15 and 16, with other users between them. The
    // last line counts although nothing ends it.
    const QByteArray file = withField(3, QStringLiteral("A12  ")).toLatin1() + "\r\n"
                            + withField(3, QStringLiteral("B7")).toLatin1() + "\n"
                            + withField(4, QStringLiteral("15")).toLatin1() + "\r\n"
                            + withField(3, QStringLiteral("a12")).toLatin1() + "\r\n"
                            + withField(4, QStringLiteral("16")).toLatin1(); // no line end
    const OrderFileIndex index = OrderFileIndex::fromBytes(file);
    EXPECT_EQ(index.lineCount(), 5);

    QList<int> weeks;
    for (const QString &line : index.linesOf(QStringLiteral("A12")))
        weeks << OrderFromLine(line, 3, 20).WEEKNO;
    EXPECT_EQ(weeks, (QList<int>{14, 15, 16}));
    EXPECT_EQ(index.linesOf(QStringLiteral("B7")).size(), 1);
    EXPECT_EQ(index.linesOf(QStringLiteral("a12")).size(), 1);
    EXPECT_TRUE(index.linesOf(QStringLiteral("C1")).isEmpty());
    // Blanks are cut from the user in the file but not from the name asked for, so a caller must
    // pass it trimmed.
    EXPECT_TRUE(index.linesOf(QStringLiteral("A12  ")).isEmpty());

    EXPECT_TRUE(OrderLineBelongsTo(withField(3, QStringLiteral(" A12  ")), QStringLiteral("A12")));
    EXPECT_FALSE(OrderLineBelongsTo(withField(3, QStringLiteral("a12")), QStringLiteral("A12")));
}

// Read from the file a block at a time, the index hands each user the lines
// that the file's bytes held whole do: a CR LF cut by a block's end, a line
// longer than a block, a byte-order mark, and users who come back later.
TEST(OrderFileIndex, FromTheFileAsFromItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One byte short of 1 MiB. longLine below has the same length, 9 bytes of fields and the rest
    // zeros, so the CR after it is the last byte of the file's first MiB and the LF opens the
    // next.
    const QByteArray block((1 << 20) - 1, '0');
    const QByteArray a12 = withField(3, QStringLiteral("A12")).toLatin1();
    const QByteArray b7 = withField(3, QStringLiteral("B7")).toLatin1();
    const QByteArray longLine = "3,20,A12," + block.left(block.size() - 9);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"CR LF across the first block's end", longLine + "\r\n" + b7 + "\r\n" + a12},
        {"CR alone at a block's end", longLine + "\r" + b7 + "\n" + a12 + "\r"},
        {"a line longer than a block", a12 + "\r\n" + block + block + "\n" + b7},
        {"many lines, users back again",
         (a12 + "\r\n" + b7 + "\n").repeated(40000) + a12 + "\r\n\r\n"},
        {"a byte-order mark before UTF-8",
         "\xEF\xBB\xBF"
             + (withField(3, QStringLiteral("\u00C912")).toUtf8() + "\r\n").repeated(20000)},
        {"a byte-order mark alone", "\xEF\xBB\xBF"},
        {"nothing", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("wo.txt"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        auto file = std::make_shared<QFile>(path);
        ASSERT_TRUE(file->open(QIODevice::ReadOnly));
        const OrderFileIndex read = OrderFileIndex::fromFile(file);
        const OrderFileIndex held = OrderFileIndex::fromBytes(c.bytes);
        // The index from the file is held against two measures: the index from bytes, and a plain
        // filter over these lines, which would catch a mistake that both indexes share.
        const QStringList lines = ExchangeTextLines(c.bytes);
        EXPECT_EQ(read.lineCount(), lines.size());
        EXPECT_EQ(read.hasOrderLine(), held.hasOrderLine());
        // The user is looked for in the first MaxExchangeLineLength characters, here and in the
        // filter below. Empty lines and lines without a comma count too, under whatever name
        // OrderLineField gives them.
        QStringList users;
        for (const QString &line : lines)
            users << OrderLineField(line.left(MaxExchangeLineLength), 3);
        users.removeDuplicates();
        qsizetype total = 0;
        for (const QString &user : users) {
            const QStringList of = read.linesOf(user);
            EXPECT_EQ(of, held.linesOf(user)) << qPrintable(user);
            QStringList expected;
            for (const QString &line : lines)
                if (OrderLineField(line.left(MaxExchangeLineLength), 3) == user)
                    expected << line;
            EXPECT_EQ(of, expected) << qPrintable(user);
            total += of.size();
        }
        // The names are distinct, so a line lost or handed to two users would change this sum.
        EXPECT_EQ(total, lines.size());
    }
}

TEST(OrderFileIndex, LineEnds)
{
    // CR LF is one line end, while CR and LF alone each end a line too, so "a\r\r\nb" has an empty
    // line in the middle. An end after the last line opens no new one. A byte-order mark at the
    // start is dropped and means UTF-8; if the rest is not valid UTF-8, or there is no mark, each
    // byte is one ISO 8859-1 character.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF and LF", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"an empty line", "a\r\n\r\nb", {"a", "", "b"}},
        {"nothing", "", {}},
        {"ISO 8859-1", "\xC9", {QStringLiteral("\u00C9")}},
        {"CR alone", "a\rb\rc\r", {"a", "b", "c"}},
        {"every kind mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"LF then CR", "a\n\rb", {"a", "", "b"}},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "a\r\nb",
         {"a", "b"}},
        {"a byte-order mark before UTF-8", "\xEF\xBB\xBF\xC3\x89", {QStringLiteral("\u00C9")}},
        {"a byte-order mark before what is no UTF-8",
         "\xEF\xBB\xBF\xC9",
         {QStringLiteral("\u00C9")}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"the mark inside a line stays", "a\xEF\xBB\xBF", {QStringLiteral("a\u00EF\u00BB\u00BF")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExchangeTextLines(c.bytes), c.lines);
    }
}

TEST(DownloadNames, ArchiveAndOrderFile)
{
    const QString archive = OrderArchiveName(3, QStringLiteral("2013/2014"));
    EXPECT_EQ(archive, QStringLiteral("wo_3_20132014.zip"));
    EXPECT_EQ(OrderFileName(archive), QStringLiteral("wo_3_20132014.txt"));
    EXPECT_EQ(RemoteArchivePath(QStringLiteral("demo"), archive),
              QStringLiteral("/demo/orders/wo_3_20132014.zip"));
    EXPECT_EQ(RemoteArchivePath(QString(), archive), QStringLiteral("//orders/wo_3_20132014.zip"));
}

} // namespace
