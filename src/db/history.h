#pragma once
// The history of every change: the database's triggers write it, whichever
// program changes a row; the programs tell the database who works where,
// and read the history back in plain words.

#include "platform/fbsql/fbsql.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Tdm;

namespace ovra {

// One column of a change; a value that is not there was NULL.
struct HistoryChange {
    QString column;
    std::optional<QString> before;
    std::optional<QString> after;
};

struct HistoryEntry {
    qint64 id = 0;
    QDateTime changed;
    int scheme = 0;
    std::optional<int> yr; // none for a scheme's row
    QString table;         // T_ORDERS, T_QH, T_USERS, T_SCHEME, T_WEEKS
    QString action;        // I, U, D, or M for a user's order download
    QString userId;
    std::optional<int> week;
    QString orderType;
    QString waterType;
    QString osUser;
    QString computer;
    QString program;
    QString place; // the window or the command
    QString dbUser;
    QString address;
    QList<HistoryChange> changes;
};

// What the database keeps: column, old and new value, separated by ASCII 31
// and ended by ASCII 30; a value starts with '=', NULL is empty.
QList<HistoryChange> ParseHistoryChanges(const QString &text);

// Which entries to read; what is not set is not filtered on. The entries of
// a scheme's own row have no year and come with every year of the scheme.
struct HistoryFilter {
    int scheme = 0;
    std::optional<int> yr;
    QString table;
    QString userId;
    std::optional<int> week;
    QString orderType;
    QString waterType;
    // With the order keys set: also the user's order downloads of the year,
    // which replaced the row along with the user's other orders.
    bool withDownloads = false;
    std::optional<QDate> since;
};

// Newest first.
QList<HistoryEntry> ReadHistory(fbsql::Database &db, fbsql::Transaction &tr,
                                const HistoryFilter &filter);

// "14/12/2026 10:42"
QString HistoryWhen(const HistoryEntry &e);
// "clerk2 on OFFICE-PC2"; the database user where the program gave no name.
QString HistoryWho(const HistoryEntry &e);
// "ovraclient, Water orders"
QString HistoryWhere(const HistoryEntry &e);
// "day and night order", "user", ...
QString HistoryTableWords(const QString &table);
// "Tue D hours 12 → 6", "added: ...", "deleted: ...", or what an order
// download did to the user's orders. The slots carry the scheme's day labels.
QString HistoryWhat(const HistoryEntry &e, bool weekStartsMonday);
// "14/12/2026 10:42, clerk2 on OFFICE-PC2: Tue D hours 12 → 6"
QString HistoryLine(const HistoryEntry &e, bool weekStartsMonday);

// The header and rows of a history file, as ovractl and the year's removal write it.
QStringList HistoryCsvHeader();
QStringList HistoryCsvRow(const HistoryEntry &e, bool weekStartsMonday);

// While it lives, the history names this window or command as where a
// change was made; the place before it comes back at its end.
class HistoryPlace {
public:
    HistoryPlace(Tdm &dm, const QString &place);
    ~HistoryPlace();
    HistoryPlace(const HistoryPlace &) = delete;
    HistoryPlace &operator=(const HistoryPlace &) = delete;

private:
    Tdm &m_dm;
    QString m_before;
    bool m_set = false;
};

// While it lives, the order triggers write nothing: an order download
// writes one entry per user (ImportEntry) in place of one per order.
class OrderImportHistory {
public:
    explicit OrderImportHistory(Tdm &dm);
    ~OrderImportHistory();
    OrderImportHistory(const OrderImportHistory &) = delete;
    OrderImportHistory &operator=(const OrderImportHistory &) = delete;

    void ImportEntry(int scheme, int yr, const QString &userId, int deleted, int imported,
                     const QString &fileName, const QDateTime &fileDate);

private:
    Tdm &m_dm;
    fbsql::StoredProc m_entry;
};

// The entry of an upload: `sent` day and night orders of the user for the
// week went out in the file.
void RecordUpload(Tdm &dm, int scheme, int yr, const QString &userId, int week, int sent,
                  const QString &fileName);

// The orders of a week that were changed here (added, changed or deleted)
// since they were last uploaded or downloaded: what an order download would
// replace unasked.
struct LocalChanges {
    int week = 0;
    int orders = 0;
};
// By week, in week order; empty when every change went out or came in.
QList<LocalChanges> OrdersChangedSinceUpload(Tdm &dm, int scheme, int yr);

// A water year's history goes once the year is over; an error of the
// database (HISTORY_YEAR_OPEN) while it is not. Returns the entries removed.
int RemoveYearHistory(Tdm &dm, int scheme, int yr);
// The last day of the year for its history: its removal waits for the day after.
QDate HistoryYearEnd(Tdm &dm, int scheme, int yr);

} // namespace ovra
