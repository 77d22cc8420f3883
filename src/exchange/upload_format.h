#pragma once
// What an upload puts on the FTP server: the file name, the folder and the
// lines of the two order files, exactly as the central system reads them.

#include "order_rules/DayNightOrder.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

namespace ovra {

enum class UploadKind { DayNightOrders, FlowRateOrders };

// Every one of  " * , . / : < > ? \ |  becomes "_"; everything else stays.
QString SafeFileName(const QString &name);

// "wco_" or "wcoqh_".
QString UploadFilePrefix(UploadKind kind);

// prefix + scheme + "_" + first user + "_" + first calendar year + "_" + week
// + "_" + counter + ".txt", e.g. wco_3_A12_2013_14_57.txt. The year is the
// first four characters of the water year description; every text part goes
// through SafeFileName, so no part can leave the orders folder.
QString UploadFileName(UploadKind kind, int schemeId, const QString &firstUserId,
                       const QString &yearDescr, const QString &weekText, qint64 counter);

// "/" + FTPREMOTEPATH + "/orders/" (or "/orders_qh/"); an empty path gives
// "//orders/". Remote paths always use "/".
QString RemoteOrdersFolder(UploadKind kind, const QString &ftpRemotePath);
QString RemoteUploadPath(UploadKind kind, const QString &ftpRemotePath, const QString &fileName);

// The name a file is stored under in the same remote folder until it is
// whole: "." + the final name + ".part", which the central system never
// takes for an order file.
QString TemporaryRemotePath(const QString &remotePath);

// Local time as a day count since 30 December 1899 with the time of day as
// its fraction.
double DayCountSince1899(const QDateTime &localTime);

// The time stamp field: " 4.5306437500000000E+004" (sign place, one digit,
// sixteen decimals, a three-digit exponent).
QString UploadTimeStamp(const QDateTime &localTime);

// What every line carries beside the order itself.
struct UploadLineContext {
    int Scheme = 0;      // SCHEME of the current scheme record
    int YearIndex = 0;   // water year of the exchange
    QDateTime WrittenAt; // local time at which the line is written
};

// The 46 fields of a day and night order, without the line end. flowRates are
// the rates A, B and C that the flow-rate check found for this order; each
// slot names its rate by letter. Throws ExchangeFormatError for a text field
// that the line cannot carry.
QString DayNightUploadLine(const DayNightOrder &order, const std::array<int, 3> &flowRates,
                           const UploadLineContext &context);

// The rates, as absolute values in slot order, whose slots the line writes
// without a letter because they are none of the three flowRates.
std::vector<int> RatesWithoutLetter(const DayNightOrder &order,
                                    const std::array<int, 3> &flowRates);

// One row of V_QH as the upload reads it (NULL numbers as 0).
struct FlowRateOrderRow {
    QString USERID;
    int WEEKNO = 0;
    QString ORDERTYPE;
    QString WATERTYPE;
    int Q = 0;
    int H = 0;
};

// The 9 fields of a flow rate order, without the line end.
QString FlowRateUploadLine(const FlowRateOrderRow &row, const UploadLineContext &context);

} // namespace ovra
