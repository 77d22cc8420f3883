#pragma once
// The data module: the one connection and transaction of the client and the
// database operations that more than one window needs. The reads and writes
// of a table live in that table's module (orders_table.h, users_table.h, ...),
// built over this data module; the operations here that read or write a
// table hand the work to it.

#include "db/comma_text.h"
#include "db/schema_version.h"
#include "platform/fbsql/fbsql.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

// One field per column of V_SCHEME. STARTDAY is 0 (Sunday) or 2 (Monday), never 1.
struct TSchemeRec {
    qint16 SCHEME = 0;
    QString NAME;
    QString TELNR;
    QString FAXNR;
    QString EMAIL;
    qint16 STARTMNTH = 0;
    QString STARTMNTHDESCR;
    qint32 STARTDAY = 0;
    QString STARTDAYDESCR;
    QString OPENTIME;
    QString FTPREMOTEPATH;
};

// One field per column of V_USERS that the forms print; INDQUOTAVOL is not carried.
struct TUserRec {
    qint16 SCHEME = 0;
    QString SCHEMENAME;
    qint16 YR = 0;
    QString YRDESCR;
    QString USERID;
    QString NAME;
    double AREA = 0;
    qint32 QUOTA = 0;
    qint32 QUOTAVOL = 0;
    qint32 QUOTAUSED = 0;
    qint32 QUOTAAVAIL = 0;
    double QPERCENTUSED = 0;
    double QPERCENTAVAIL = 0;
    qint32 EXTRAVOL = 0;
    qint32 EXTRAUSED = 0;
    qint32 EXTRAAVAIL = 0;
    qint32 FLEXYVOL = 0;
    qint32 FLEXYUSED = 0;
    qint32 FLEXYAVAIL = 0;
};

class Tdm {
public:
    Tdm();
    ~Tdm();
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    fbsql::Database IBDatabase1;
    fbsql::Transaction IBTransaction1;
    fbsql::Query XQ; // scratch query of ExecSql and OpenSql
    TUserRec UserRec;

    // The record of the scheme that LoadScheme last found. A load that
    // LoadSchemeWhenRead put off is done here, so whatever reads the record
    // first finds it loaded.
    const TSchemeRec &SchemeRec();
    // LoadScheme, put off until SchemeRec is first read (its answer is not
    // used then); a LoadScheme before that takes its place. The start
    // leaves the scheme's row until after the main window's first paint.
    void LoadSchemeWhenRead(int scheme) { m_schemeToLoad = scheme; }
    bool SchemeLoadWaits() const { return m_schemeToLoad.has_value(); }

    // User, password and role of the installation; set before OpenDatabase.
    void SetConnectionParams(const fbsql::Database::Params &params);

    // A fresh query on the one connection and transaction.
    std::unique_ptr<fbsql::Query> NewQuery();

    void ExecSql(const QString &sql); // commits with commit-retaining
    void OpenSql(const QString &sql); // the caller reads XQ and closes it
    void CommitAll();
    // Takes back everything since the last commit; for a run that failed.
    void RollbackAll();
    // Never raises. A file of another schema version is refused, but for an
    // older one when acceptOlder is set: an office corrects there the rows
    // that keep its upgrade back.
    // A file without the standard lookups (a creation stopped before its
    // end) is refused too, naming ovractl create-database.
    bool OpenDatabase(const QString &fileName, bool acceptOlder = false);
    // Database creation opens its new file before the lookups are in it.
    void AcceptFileWithoutLookups() { m_acceptWithoutLookups = true; }
    // Starts attaching the file while the program builds its windows; the
    // next OpenDatabase of the same file takes that attachment.
    void BeginOpenDatabase(const QString &fileName);
    // Why the last OpenDatabase failed, in plain words; empty after a success.
    QString OpenError() const { return m_openError; }
    // The schema version the last OpenDatabase found; a file of another
    // version than the current one is not opened.
    ovra::schema::Found SchemaFound() const { return m_schema; }
    void CloseDatabase();
    bool Connected() const { return IBDatabase1.isOpen(); }

    int GetLookupId(const QString &grp, const QString &descr);
    QString GetLookupItems(int addAll, const QString &grp, const QString &orderCol);
    QString GetLookupStrItems(int addAll, const QString &grp);
    QString GetLookupStrId(const QString &grp, const QString &descr);
    QString GetLookupStrDescr(const QString &grp, const QString &idStr);
    bool LoadScheme(int scheme);
    bool GetUser(int scheme, int yr, const QString &userId);
    QString GetUsers(int scheme, int yr, int addAll);
    void GetWeekDates(int scheme, int yr, int week, QDate &fromDate, QDate &toDate, int &month,
                      int &year);
    void UpdateWaterUsed(int scheme, int yr, const QString &userId);
    void UpdateWaterUsedAll(int scheme, int yr);
    int NextUploadCounter();
    // Orders of a scheme and year from one week to another, of one user or "*ALL*".
    void DeleteOrders(int scheme, int yr, const QString &userId, int fromWeek, int toWeek);
    void GenerateWeeks(int scheme, int yr, const QDate &startDate, int postDateOffset);

    static int YearFromDescr(const QString &descr);
    static QString YearToDescr(int index);
    static int OrderTypeIndex(const QString &code);
    static int WaterTypeIndex(const QString &code);

    // Runs a stored procedure with its inputs by name and answers its output
    // parameter (nothing for an empty name). Each procedure is prepared on its
    // first call and kept while the database is open, whichever table module
    // calls it.
    fbsql::Value CallProc(const QString &name,
                          const std::vector<std::pair<QString, fbsql::Value>> &inputs,
                          const QString &output = QString());

private:
    TSchemeRec m_schemeRec;
    std::optional<int> m_schemeToLoad;
    bool HasStandardLookups();
    QString m_openError;
    bool m_acceptWithoutLookups = false;
    ovra::schema::Found m_schema;
    std::map<QString, std::unique_ptr<fbsql::StoredProc>> m_procs;
    void RequireOpen() const;
};
