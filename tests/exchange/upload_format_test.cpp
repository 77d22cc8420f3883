/*
 * Pins down, byte for byte, the lines, file names and remote paths of an order upload, and the
 * writes of its text log. Day and night cases start from exampleOrder(), change a few fields and
 * go through lineOf(), where CountFlowRateChanges first picks the rates that get letters and the
 * line is then built from them. A fixed context keeps the time stamp constant. The clock test uses
 * the real time instead, and the glibc part counts writes through a custom stream.
 */
#include "exchange/exchange_text.h"
#include "exchange/order_upload.h"
#include "exchange/transfer_report.h"
#include "exchange/upload_format.h"

#include <QElapsedTimer>

#include <cstdio>

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Becomes 45306.4375 in the expected lines: 45306 days after 30 December 1899, and 10.5 of 24
// hours, which is 0.4375.
const QDateTime WrittenAt(QDate(2024, 1, 15), QTime(10, 30));
// A FlowRateOrderRow has no scheme or year, so the leading 3,20 and the time stamp of its line
// come from here.
const UploadLineContext Context{3, 20, WrittenAt};

// The totals fit the slots: 120 x 12 + 120 x 12 + 80 x 6 = 3360, and 12 + 12 + 6 = 30. A case that
// changes the slots of its copy keeps these totals unless it sets them too.
DayNightOrder exampleOrder()
{
    DayNightOrder order;
    order.SCHEME = 3;
    order.YR = 20;
    order.USERID = QStringLiteral("A12");
    order.WEEKNO = 14;
    order.ORDERTYPE = QStringLiteral("A");
    order.WATERTYPE = QStringLiteral("K");
    order.OPENTIME = QStringLiteral("06:00");
    order.Slots[0] = {120, 12};
    order.Slots[1] = {120, 12};
    order.Slots[2] = {80, 6};
    order.TOTALQ = 3360;
    order.TOTALH = 30;
    return order;
}

// The line with the flow rates that the check finds for the order.
QString lineOf(const DayNightOrder &order)
{
    return DayNightUploadLine(order, CountFlowRateChanges(order.flowRates()).FlowRates, Context);
}

TEST(UploadLine, DayNightExampleByteForByte)
{
    // Six leading fields, three rates, sixteen pairs of letter and hours, and five closing fields
    // make 46. The thirteen slots that the order leaves unset still go out, with an empty letter
    // and 12 hours.
    const QByteArray expected =
        "3,20,A12,14,A,K,120,80,0,A,12,A,12,B,6,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,"
        ",12,,12,3360,30,06:00,SYSDBA, 4.5306437500000000E+004\r\n";
    EXPECT_EQ(ExchangeLineBytes(lineOf(exampleOrder())), expected);
    EXPECT_EQ(lineOf(exampleOrder()).count(u',') + 1, 46);
}

TEST(UploadLine, FlowRateExampleByteForByte)
{
    const FlowRateOrderRow row{QStringLiteral("A12"), 14,  QStringLiteral("A"),
                               QStringLiteral("K"),   150, 24};
    EXPECT_EQ(ExchangeLineBytes(FlowRateUploadLine(row, Context)),
              QByteArray("3,20,A12,14,A,K,150,24, 4.5306437500000000E+004\r\n"));
}

TEST(UploadLine, SlotCases)
{
    struct Case {
        const char *name;
        DayNightOrder order;
        const char *expectedStart;  // fields 5 to the last written slot
        const char *expectedTotals; // fields 42 and 43
    };
    // The expected totals stay 3360 and 30, so they are taken from the order and not added up
    // again from the slots.
    DayNightOrder noHours = exampleOrder();
    noHours.Slots[0].H = 0;
    noHours.Slots[1].H.reset();

    // A cancel order as the entry dialog stores it: positive rates, negative total.
    DayNightOrder cancel = exampleOrder();
    cancel.ORDERTYPE = QStringLiteral("K");
    cancel.TOTALQ = -3360;

    // The same cancel order as the import stores it: negative rates.
    DayNightOrder imported = cancel;
    imported.Slots[0].Q = -120;
    imported.Slots[1].Q = -120;
    imported.Slots[2].Q = -80;

    DayNightOrder fourRates = exampleOrder();
    // Letters follow first appearance: 120 is A, 200 is B, 300 is C. No letter is left for 400, so
    // its slot keeps only its 6 hours, and the return to 120 gets A again.
    fourRates.Slots[1] = {200, 12};
    fourRates.Slots[2] = {300, 12};
    fourRates.Slots[3] = {400, 6};
    fourRates.Slots[4] = {120, 12};

    DayNightOrder zeroRate = exampleOrder();
    zeroRate.Slots[1] = {0, 12};

    const Case cases[] = {
        {"hours 0 or none are written as 12", noHours, "A,K,120,80,0,A,12,A,12,B,6", "3360,30"},
        {"cancel order", cancel, "K,K,120,80,0,A,12,A,12,B,6", "3360,30"},
        // The same line as typed: rates compared without their sign.
        {"cancel order with negative rates", imported, "K,K,120,80,0,A,12,A,12,B,6", "3360,30"},
        {"a fourth rate has no letter", fourRates, "A,K,120,200,300,A,12,B,12,C,12,,6,A,12",
         "3360,30"},
        {"a rate of 0 has no letter", zeroRate, "A,K,120,80,0,A,12,,12,B,6", "3360,30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = lineOf(c.order);
        EXPECT_TRUE(line.startsWith(QStringLiteral("3,20,A12,14,") + c.expectedStart))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith(u',' + QString::fromLatin1(c.expectedTotals)
                                  + QStringLiteral(",06:00,SYSDBA, 4.5306437500000000E+004")))
            << line.toStdString();
        EXPECT_EQ(line.count(u',') + 1, 46);
    }
}

TEST(UploadLine, RatesWithoutLetter)
{
    const auto withRates = [](std::initializer_list<int> rates) {
        DayNightOrder order = exampleOrder();
        // Clears the example's slots, so that only the listed rates count. The index below is not
        // checked: a list must not be longer than the slot array.
        order.Slots = {};
        int k = 0;
        for (const int rate : rates)
            order.Slots[k++] = {rate, 12};
        return order;
    };
    const struct {
        const char *name;
        DayNightOrder order;
        // Expected without sign and each rate once. In 100, 500, 200, 300, 400, 500 the letters go
        // to 100, 500 and 200, so 300 and 400 remain, while the last 500 reuses its letter.
        std::vector<int> rates;
    } cases[] = {
        {"three rates", withRates({100, 200, 300, 100}), {}},
        {"a fourth rate", withRates({100, 200, 300, 400, 400}), {400}},
        {"a fourth and a fifth rate", withRates({100, 500, 200, 300, 400, 500}), {300, 400}},
        // A cancel order as downloaded (negative) and as typed: the same letters.
        {"a downloaded cancel order", withRates({-90, -90, -60, -30}), {}},
        {"the same cancel order typed", withRates({90, 90, 60, 30}), {}},
        {"a downloaded cancel order with a fourth rate", withRates({-90, -60, -30, -10}), {10}},
        {"no water", withRates({0, 0}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RatesWithoutLetter(c.order, CountFlowRateChanges(c.order.flowRates()).FlowRates),
                  c.rates);
    }
}

TEST(UploadLine, TextThatTheLineCannotCarryIsRefused)
{
    // A comma would shift the later fields, a line break would end the line early, and two letters
    // of the third text have no Latin-1 byte.
    const char16_t *bad[] = {u"06,00", u"06:00\r\n", u"\u0141\u00F3d\u017A"};
    for (const char16_t *text : bad) {
        DayNightOrder order = exampleOrder();
        order.OPENTIME = QString::fromUtf16(text);
        EXPECT_THROW(lineOf(order), ExchangeFormatError);
    }
    DayNightOrder latin = exampleOrder();
    latin.USERID = QStringLiteral("\u00C9A1");
    // The literal is split because a hex escape takes in all hex digits after it, and A1 would
    // become part of it.
    EXPECT_TRUE(ExchangeLineBytes(lineOf(latin))
                    .startsWith("3,20,\xC9"
                                "A1,14,"));
}

TEST(UploadTimeStamp, Cases)
{
    // Numbers from 0 up have a blank where the minus would stand. Before day 0 the time of day
    // adds to the size of the number: 29 December at 06:00 is day -1 and 0.25, written as -1.25
    // and not -0.75.
    const struct {
        QDateTime at;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 15), QTime(10, 30)), " 4.5306437500000000E+004"},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), " 0.0000000000000000E+000"},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), " 2.5000000000000000E+000"},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), "-1.2500000000000000E+000"},
        {QDateTime(QDate(2024, 1, 15), QTime(0, 0)), " 4.5306000000000000E+004"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UploadTimeStamp(c.at), QString::fromLatin1(c.text));
    }
}

TEST(UploadNames, SafeFileName)
{
    // Each replaced character becomes one underscore, eleven for eleven in the second case, so the
    // length does not change.
    const struct {
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {u"A.1/B", u"A_1_B"}, {u"\"*,./:<>?\\|", u"___________"},
        {u"", u""},           {u"A 1-b\u00E9'", u"A 1-b\u00E9'"},
        {u"..", u"__"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(UploadNames, FileAndRemotePath)
{
    const QString year = QStringLiteral("2013/2014");
    EXPECT_EQ(UploadFileName(UploadKind::DayNightOrders, 3, QStringLiteral("A12"), year,
                             QStringLiteral("14"), 57),
              QStringLiteral("wco_3_A12_2013_14_57.txt"));
    EXPECT_EQ(UploadFileName(UploadKind::FlowRateOrders, 3, QStringLiteral("A.1/B"), year,
                             QStringLiteral("14"), 58),
              QStringLiteral("wcoqh_3_A_1_B_2013_14_58.txt"));
    // The week text is cleaned too: ../1 becomes ___1, and the separator before it makes four
    // underscores. Of the year, only the part before its slash is used.
    EXPECT_EQ(UploadFileName(UploadKind::DayNightOrders, 3, QStringLiteral("A12"), year,
                             QStringLiteral("../1"), 59),
              QStringLiteral("wco_3_A12_2013____1_59.txt"));

    const QString name = QStringLiteral("wco_3_A12_2013_14_57.txt");
    EXPECT_EQ(RemoteUploadPath(UploadKind::DayNightOrders, QString(), name),
              QStringLiteral("//orders/wco_3_A12_2013_14_57.txt"));
    EXPECT_EQ(RemoteUploadPath(UploadKind::DayNightOrders, QStringLiteral("demo"), name),
              QStringLiteral("/demo/orders/wco_3_A12_2013_14_57.txt"));
    EXPECT_EQ(RemoteOrdersFolder(UploadKind::FlowRateOrders, QStringLiteral("demo")),
              QStringLiteral("/demo/orders_qh/"));
    EXPECT_EQ(RemoteOrdersFolder(UploadKind::FlowRateOrders, QString()),
              QStringLiteral("//orders_qh/"));
    // The temporary file stays in the same folder, and a double slash at the start has to survive.
    EXPECT_EQ(TemporaryRemotePath(QStringLiteral("/demo/orders/wco_3_A12_2013_14_57.txt")),
              QStringLiteral("/demo/orders/.wco_3_A12_2013_14_57.txt.part"));
    EXPECT_EQ(TemporaryRemotePath(QStringLiteral("//orders/wco_3_A12_2013_14_57.txt")),
              QStringLiteral("//orders/.wco_3_A12_2013_14_57.txt.part"));
}

} // namespace

// The local time an upload stamps its lines with is the system's, in the
// zone's local fields.
TEST(UploadClock, IsTheLocalTime)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = OrderUpload::LocalClock()();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(now.offsetFromUtc(), before.offsetFromUtc());
    // Rebuilds a local time from the date and time fields alone. In a zone with an offset, UTC
    // fields would fall outside the range even if they named the same instant.
    const QDateTime local(now.date(), now.time());
    EXPECT_LE(before.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
    EXPECT_LE(local.toMSecsSinceEpoch(), after.toMSecsSinceEpoch());
}

#ifdef __GLIBC__
namespace {

// A stream that keeps what is written to it and counts the writes.
struct Written {
    QByteArray bytes;
    int writes = 0;
};

FILE *StreamInto(Written &w)
{
    cookie_io_functions_t io{};
    io.write = [](void *cookie, const char *data, size_t size) -> ssize_t {
        auto *w = static_cast<Written *>(cookie);
        w->bytes.append(data, qsizetype(size));
        ++w->writes;
        return ssize_t(size);
    };
    // The stream keeps the address of w, so w has to outlive it.
    FILE *stream = fopencookie(&w, "w", io);
    // Each write of the report one write here, as on a terminal.
    if (stream)
        std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

} // namespace

// ovractl's log gets the window's lines, a step's lines in one write (not
// one a line), the lines before a transfer before its wait, and the
// transfer line once it stops changing.
TEST(TransferLog, AStepsLinesGoToTheStreamTogether)
{
    Written w;
    FILE *stream = StreamInto(w);
    ASSERT_NE(stream, nullptr);
    QByteArray expected;
    QElapsedTimer took;
    took.start();
    {
        TextReport report(stream);
        report.ClearLog();
        for (const char *line : {"FTP login . . .", "Login successful . . .",
                                 "Uploading water orders for week 25 . . ."}) {
            report.Log(QLatin1String(line));
            expected += QByteArray(line) + '\n';
        }
        for (int i = 0; i < 10000; ++i) {
            const QString line = QStringLiteral("U%1, 25, Original, Quota").arg(i);
            report.Log(line);
            expected += line.toLocal8Bit() + '\n';
        }
        // Not added to expected yet: the comparison after StartProgress shows that this line is
        // held back while progress can still replace it.
        report.Log(QStringLiteral("Transferring file . . ."));
        report.StartProgress(1000);
        EXPECT_EQ(w.bytes, expected);
        // Read after the writes, from a timer started before the report existed, so the limit is
        // never too tight: 250 ms allow 2 + 2 = 4 writes.
        const qint64 ms = took.elapsed();
        // The first line at once, the rest at the transfer, one more a 100 ms.
        EXPECT_LE(w.writes, 2 + int(ms / 100)) << ms << " ms";
        for (int p : {100, 500, 1000}) {
            report.SetProgress(p);
            report.ReplaceLastLine(TransferLine(p, 1000));
        }
        report.Log(QStringLiteral("Uploading complete."));
    }
    // A long transfer's line every 5 %, as ovractl prints its progress.
    expected += "Transferring file . . .10 %\nTransferring file . . .50 %\n"
                "Transferring file . . .100 %\nUploading complete.\n";
    // The report is destroyed by now, so whatever it writes at its end is compared as well. The
    // stream it used may be closed only after that.
    EXPECT_EQ(w.bytes, expected);
    std::fclose(stream);
}
#endif
