#include "db/_dm.h"

#include "db/who_works.h"
#include "db/orders_table.h"
#include "db/upgrade.h"
#include "platform/fbsql/fbexplain.h"

#include <QCoreApplication>

#include <cmath>

using fbsql::Value;

Tdm *dm = nullptr;

Tdm::Tdm() : IBTransaction1(IBDatabase1), XQ(IBDatabase1, IBTransaction1) {}

Tdm::~Tdm()
{
    try {
        CloseDatabase();
    } catch (...) {
    }
}

void Tdm::SetConnectionParams(const fbsql::Database::Params &params)
{
    IBDatabase1.setParams(params);
}

void Tdm::RequireOpen() const
{
    if (!IBDatabase1.isOpen())
        throw fbsql::DatabaseError(QStringLiteral("Database is not open"));
}

std::unique_ptr<fbsql::Query> Tdm::NewQuery()
{
    return std::make_unique<fbsql::Query>(IBDatabase1, IBTransaction1);
}

void Tdm::ExecSql(const QString &sql)
{
    RequireOpen();
    struct Closer {
        fbsql::Query &query;
        ~Closer() { query.clear(); }
    } closer{XQ};
    XQ.clear();
    XQ.add(sql);
    XQ.prepare();
    XQ.execute();
    IBTransaction1.commitRetaining();
}

void Tdm::OpenSql(const QString &sql)
{
    RequireOpen();
    XQ.clear();
    XQ.add(sql);
    XQ.prepare();
    XQ.open();
}

void Tdm::CommitAll()
{
    if (IBTransaction1.isActive())
        IBTransaction1.commitRetaining();
}

void Tdm::RollbackAll()
{
    if (IBTransaction1.isActive())
        IBTransaction1.rollbackRetaining();
}


bool Tdm::OpenDatabase(const QString &fileName, bool acceptOlder)
{
    m_openError.clear();
    m_schema = {};
    try {
        XQ.clear();
        m_procs.clear();
        IBDatabase1.open(fileName);
        if (IBTransaction1.isActive())
            IBTransaction1.commit();
        IBTransaction1.start();
        // A file of another schema version is not worked on: an older one
        // lacks rules the windows rely on, a newer one has rules they do not know.
        m_schema = schema::ReadVersion(IBDatabase1, IBTransaction1);
        if (m_schema.version == 0 || m_schema.isCurrent() || (acceptOlder && m_schema.isOlder())) {
            TellWhoWorks(IBDatabase1, IBTransaction1, QCoreApplication::applicationName());
            return IBDatabase1.isOpen();
        }
        m_openError = VersionMismatchMessage(fileName, m_schema);
        IBTransaction1.rollback();
    } catch (const fbsql::DatabaseError &e) {
        m_openError = fbsql::OpenFailureMessage(e, fileName);
    } catch (const std::exception &e) {
        m_openError = QString::fromUtf8(e.what());
    } catch (...) {
    }
    try {
        IBDatabase1.close();
    } catch (...) {
    }
    return false;
}

void Tdm::BeginOpenDatabase(const QString &fileName)
{
    if (!IBDatabase1.isOpen())
        IBDatabase1.beginOpen(fileName);
}

void Tdm::CloseDatabase()
{
    if (!IBDatabase1.isOpen())
        return;
    XQ.clear();
    m_procs.clear();
    IBTransaction1.commit();
    IBDatabase1.close();
}

Value Tdm::CallProc(const QString &name, const std::vector<std::pair<QString, Value>> &inputs,
                    const QString &output)
{
    RequireOpen();
    std::unique_ptr<fbsql::StoredProc> &kept = m_procs[name];
    if (!kept)
        kept = std::make_unique<fbsql::StoredProc>(IBDatabase1, IBTransaction1, name);
    fbsql::StoredProc &sp = *kept;
    for (const auto &[param, value] : inputs)
        sp.setParam(param, value);
    sp.execute();
    return output.isEmpty() ? Value() : sp.output(output);
}

int Tdm::GetLookupId(const QString &grp, const QString &descr)
{
    return CallProc(QStringLiteral("GETT_LOOKUPID"),
                    {{QStringLiteral("GRPVAL"), Value::text(grp)},
                     {QStringLiteral("DESCRVAL"), Value::text(descr)}},
                    QStringLiteral("IDVAL"))
        .asInt();
}

QString Tdm::GetLookupItems(int addAll, const QString &grp, const QString &orderCol)
{
    return CallProc(QStringLiteral("GETLOOKUPITEMS"),
                    {{QStringLiteral("GRPVAL"), Value::text(grp)},
                     {QStringLiteral("ADDALL"), Value::int16(qint16(addAll))},
                     {QStringLiteral("ORDERVAL"), Value::text(orderCol)}},
                    QStringLiteral("RESULT"))
        .asString();
}

QString Tdm::GetLookupStrItems(int addAll, const QString &grp)
{
    return CallProc(QStringLiteral("GETLOOKUPSTRITEMS"),
                    {{QStringLiteral("GRPVAL"), Value::text(grp)},
                     {QStringLiteral("ADDALL"), Value::int16(qint16(addAll))}},
                    QStringLiteral("RESULT"))
        .asString();
}

QString Tdm::GetLookupStrId(const QString &grp, const QString &descr)
{
    return CallProc(QStringLiteral("GETT_LOOKUPSTRID"),
                    {{QStringLiteral("GRPVAL"), Value::text(grp)},
                     {QStringLiteral("DESCRVAL"), Value::text(descr)}},
                    QStringLiteral("IDSTRVAL"))
        .asString();
}

QString Tdm::GetLookupStrDescr(const QString &grp, const QString &idStr)
{
    return CallProc(QStringLiteral("GETT_LOOKUPSTRDESCR"),
                    {{QStringLiteral("GRPVAL"), Value::text(grp)},
                     {QStringLiteral("IDSTRVAL"), Value::text(idStr)}},
                    QStringLiteral("DESCRVAL"))
        .asString();
}

bool Tdm::LoadScheme(int scheme)
{
    RequireOpen();
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT * FROM V_SCHEME WHERE SCHEME = :SCHEME"));
    q->setInt16(QStringLiteral("SCHEME"), qint16(scheme));
    q->open();
    if (q->isEmpty())
        return false;
    TSchemeRec r;
    r.SCHEME = qint16(q->field(QStringLiteral("SCHEME")).asInt());
    r.NAME = q->field(QStringLiteral("NAME")).asString();
    r.TELNR = q->field(QStringLiteral("TELNR")).asString();
    r.FAXNR = q->field(QStringLiteral("FAXNR")).asString();
    r.EMAIL = q->field(QStringLiteral("EMAIL")).asString();
    r.STARTMNTH = qint16(q->field(QStringLiteral("STARTMNTH")).asInt());
    r.STARTMNTHDESCR = q->field(QStringLiteral("STARTMNTHDESCR")).asString();
    r.STARTDAY = q->field(QStringLiteral("STARTDAY")).asInt() == 0 ? 0 : 2;
    r.STARTDAYDESCR = q->field(QStringLiteral("STARTDAYDESCR")).asString();
    r.OPENTIME = q->field(QStringLiteral("OPENTIME")).asString();
    r.FTPREMOTEPATH = q->field(QStringLiteral("FTPREMOTEPATH")).asString();
    SchemeRec = r;
    return true;
}

namespace {
// Whole cubic metres, halves to even, as the forms print them.
qint32 roundEven(double v)
{
    return qint32(std::nearbyint(v));
}
} // namespace

bool Tdm::GetUser(int scheme, int yr, const QString &userId)
{
    RequireOpen();
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT * FROM V_USERS WHERE SCHEME = :SCHEME AND YR = :YR AND USERID = :USERID"));
    q->setInt16(QStringLiteral("SCHEME"), qint16(scheme));
    q->setInt16(QStringLiteral("YR"), qint16(yr));
    q->setText(QStringLiteral("USERID"), userId);
    q->open();
    if (q->isEmpty())
        return false;
    const auto f = [&](const char *name) { return q->field(QLatin1String(name)); };
    TUserRec u;
    u.SCHEME = qint16(f("SCHEME").asInt());
    u.SCHEMENAME = f("SCHEMENAME").asString();
    u.YR = qint16(f("YR").asInt());
    u.YRDESCR = f("YRDESCR").asString();
    u.USERID = f("USERID").asString();
    u.NAME = f("NAME").asString();
    u.AREA = f("AREA").asDouble();
    u.QUOTA = f("QUOTA").asInt();
    u.QUOTAVOL = roundEven(f("QUOTAVOL").asDouble());
    u.QUOTAUSED = f("QUOTAUSED").asInt();
    u.QUOTAAVAIL = roundEven(f("QUOTAAVAIL").asDouble());
    u.QPERCENTUSED = f("QPERCENTUSED").asDouble();
    u.QPERCENTAVAIL = f("QPERCENTAVAIL").asDouble();
    u.EXTRAVOL = f("EXTRAVOL").asInt();
    u.EXTRAUSED = f("EXTRAUSED").asInt();
    u.EXTRAAVAIL = qint32(f("EXTRAAVAIL").asInt64());
    u.FLEXYVOL = f("FLEXYVOL").asInt();
    u.FLEXYUSED = f("FLEXYUSED").asInt();
    u.FLEXYAVAIL = qint32(f("FLEXYAVAIL").asInt64());
    UserRec = u;
    return true;
}

QString Tdm::GetUsers(int scheme, int yr, int addAll)
{
    return CallProc(QStringLiteral("GET_USERS"),
                    {{QStringLiteral("SCHEMEID"), Value::int16(qint16(scheme))},
                     {QStringLiteral("YR"), Value::int16(qint16(yr))},
                     {QStringLiteral("ADDALL"), Value::int16(qint16(addAll))}},
                    QStringLiteral("RESULT"))
        .asString();
}

QStringList Tdm::UserIds(int scheme, int yr)
{
    RequireOpen();
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT USERID FROM T_USERS WHERE SCHEME = :SCHEME AND YR = :YR"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->open();
    QStringList ids;
    ids.reserve(q->rowCount());
    for (int row = 0; row < q->rowCount(); ++row)
        ids << q->value(row, 0).asString();
    return ids;
}

void Tdm::GetWeekDates(int scheme, int yr, int week, QDate &fromDate, QDate &toDate, int &month,
                       int &year)
{
    RequireOpen();
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT * FROM GET_WEEK_DATES(:SKEMAVAL,:JAARVAL,:PERIODEVAL)"));
    q->setInt(QStringLiteral("SKEMAVAL"), scheme);
    q->setInt(QStringLiteral("JAARVAL"), yr);
    q->setInt(QStringLiteral("PERIODEVAL"), week);
    q->open();
    // No row reads as zero dates and zeros.
    fromDate = q->field(QStringLiteral("FROMDTEVAL")).asDate();
    toDate = q->field(QStringLiteral("TODTEVAL")).asDate();
    month = q->field(QStringLiteral("MNTHVAL")).asInt();
    year = q->field(QStringLiteral("YRVAL")).asInt();
}

void Tdm::UpdateWaterUsed(int scheme, int yr, const QString &userId)
{
    CallProc(QStringLiteral("UPDATE_WATER_USED"),
             {{QStringLiteral("SCHEME"), Value::int16(qint16(scheme))},
              {QStringLiteral("YR"), Value::int16(qint16(yr))},
              {QStringLiteral("USERID"), Value::text(userId)}},
             QString());
}

void Tdm::UpdateWaterUsedAll(int scheme, int yr)
{
    RequireOpen();
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT USERID FROM T_USERS WHERE SCHEME = :SCHEME AND YR = :YR"));
    q->setInt16(QStringLiteral("SCHEME"), qint16(scheme));
    q->setInt16(QStringLiteral("YR"), qint16(yr));
    q->open();
    for (int r = 0; r < q->rowCount(); ++r)
        UpdateWaterUsed(scheme, yr, q->value(r, 0).asString());
}

void Tdm::UpdateWaterUsedYear(int scheme, int yr)
{
    CallProc(QStringLiteral("UPDATE_WATER_USED_YEAR"),
             {{QStringLiteral("SCHEME"), Value::int16(qint16(scheme))},
              {QStringLiteral("YR"), Value::int16(qint16(yr))}},
             QString());
}

int Tdm::NextUploadCounter()
{
    RequireOpen();
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT GEN_ID(UPLOAD_COUNTER, 1) AS UPL_COUNTER FROM RDB$DATABASE"));
    q->open();
    return q->field(QStringLiteral("UPL_COUNTER")).asInt();
}

void Tdm::DeleteOrders(int scheme, int yr, const QString &userId, int fromWeek, int toWeek)
{
    RequireOpen();
    OrdersTable(IBDatabase1, IBTransaction1).DeleteRange(scheme, yr, userId, fromWeek, toWeek);
}

void Tdm::GenerateWeeks(int scheme, int yr, const QDate &startDate, int postDateOffset)
{
    CallProc(QStringLiteral("GENDATA_T_WEEKS"),
             {{QStringLiteral("SKEMAID"), Value::int16(qint16(scheme))},
              {QStringLiteral("JAARVAL"), Value::int16(qint16(yr))},
              {QStringLiteral("STARTDATEVAL"), Value::date(startDate)},
              {QStringLiteral("POSTDATE_OFFSET"), Value::int16(qint16(postDateOffset))}},
             QString());
    IBTransaction1.commitRetaining();
}

int Tdm::YearFromDescr(const QString &descr)
{
    return fbsql::toInt(descr.left(4)) - 1993;
}

QString Tdm::YearToDescr(int index)
{
    return QString::number(index + 1993) + QLatin1Char('/') + QString::number(index + 1994);
}

int Tdm::OrderTypeIndex(const QString &code)
{
    if (code == QLatin1String("A"))
        return 1;
    if (code == QLatin1String("K"))
        return 2;
    return 0;
}

int Tdm::WaterTypeIndex(const QString &code)
{
    if (code == QLatin1String("E"))
        return 1;
    if (code == QLatin1String("F"))
        return 2;
    return 0;
}
