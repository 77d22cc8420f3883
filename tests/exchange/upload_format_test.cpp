#include "exchange/exchange_text.h"
#include "exchange/upload_format.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

const QDateTime WrittenAt(QDate(2024, 1, 15), QTime(10, 30));
const UploadLineContext Context{3, 20, WrittenAt};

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
        order.Slots = {};
        int k = 0;
        for (const int rate : rates)
            order.Slots[k++] = {rate, 12};
        return order;
    };
    const struct {
        const char *name;
        DayNightOrder order;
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
    const char16_t *bad[] = {u"06,00", u"06:00\r\n", u"\u0141\u00F3d\u017A"};
    for (const char16_t *text : bad) {
        DayNightOrder order = exampleOrder();
        order.OPENTIME = QString::fromUtf16(text);
        EXPECT_THROW(lineOf(order), ExchangeFormatError);
    }
    DayNightOrder latin = exampleOrder();
    latin.USERID = QStringLiteral("\u00C9A1");
    EXPECT_TRUE(ExchangeLineBytes(lineOf(latin))
                    .startsWith("3,20,\xC9"
                                "A1,14,"));
}

TEST(UploadTimeStamp, Cases)
{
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
    EXPECT_EQ(TemporaryRemotePath(QStringLiteral("/demo/orders/wco_3_A12_2013_14_57.txt")),
              QStringLiteral("/demo/orders/.wco_3_A12_2013_14_57.txt.part"));
    EXPECT_EQ(TemporaryRemotePath(QStringLiteral("//orders/wco_3_A12_2013_14_57.txt")),
              QStringLiteral("//orders/.wco_3_A12_2013_14_57.txt.part"));
}

} // namespace
