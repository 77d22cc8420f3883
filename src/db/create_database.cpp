#include "db/create_database.h"

#include "db/_dm.h"
#include "core/State.h"
#include "db/lookups.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

int CurrentWaterYear(const QDate &today, int startMonth)
{
    const int firstCalendarYear = today.month() >= startMonth ? today.year() : today.year() - 1;
    return firstCalendarYear - 1993;
}

namespace {

struct DemoUser {
    const char *id;
    const char *name;
    double area;
    int quota;
    int extra;
    int flexy;
};

const DemoUser demoUsers[] = {
    {"A001", "J. van der Merwe", 12.5, 12000, 5000, 2000},
    {"A002", "Nkosi Farming Trust", 30.0, 12000, 0, 10000},
    {"A003", "Du Plessis Boerdery", 8.2, 12000, 2500, 0},
    {"B010", "Riverside Orchards", 45.75, 11000, 20000, 5000},
    {"B011", "Molefe & Sons", 5.0, 11000, 0, 0},
    {"C100", "Kleinfontein Estate", 22.3, 12500, 7500, 2500},
};

void writeDemo(Tdm &dm, const QDate &today)
{
    const int scheme = 1;
    const int year = CurrentWaterYear(today, 10);
    const QString name = QStringLiteral("Demo irrigation scheme");

    auto q = dm.NewQuery();
    q->add(QStringLiteral("INSERT INTO T_SCHEME (SCHEME,NAME,TELNR,FAXNR,EMAIL,STARTMNTH,STARTDAY,OPENTIME,FTPREMOTEPATH)"));
    q->add(QStringLiteral("VALUES (:SCHEME,:NAME,:TELNR,:FAXNR,:EMAIL,:STARTMNTH,:STARTDAY,:OPENTIME,:FTPREMOTEPATH)"));
    q->setInt16(QStringLiteral("SCHEME"), scheme);
    q->setText(QStringLiteral("NAME"), name);
    q->setText(QStringLiteral("TELNR"), QStringLiteral("012 345 6789"));
    q->setText(QStringLiteral("FAXNR"), QStringLiteral("012 345 6790"));
    q->setText(QStringLiteral("EMAIL"), QStringLiteral("office@demo-scheme.example"));
    q->setInt16(QStringLiteral("STARTMNTH"), 10);
    q->setInt16(QStringLiteral("STARTDAY"), 0);
    q->setText(QStringLiteral("OPENTIME"), QStringLiteral("08:00"));
    q->setText(QStringLiteral("FTPREMOTEPATH"), QStringLiteral("demo"));
    q->execute();

    for (const DemoUser &u : demoUsers) {
        auto ins = dm.NewQuery();
        ins->add(QStringLiteral("INSERT INTO T_USERS (SCHEME,YR,USERID,NAME,AREA,QUOTA,INDQUOTAVOL,QUOTAUSED,EXTRAVOL,EXTRAUSED,FLEXYVOL,FLEXYUSED)"));
        ins->add(QStringLiteral("VALUES (:SCHEME,:YR,:USERID,:NAME,:AREA,:QUOTA,0,0,:EXTRAVOL,0,:FLEXYVOL,0)"));
        ins->setInt16(QStringLiteral("SCHEME"), scheme);
        ins->setInt16(QStringLiteral("YR"), qint16(year));
        ins->setText(QStringLiteral("USERID"), QLatin1String(u.id));
        ins->setText(QStringLiteral("NAME"), QString::fromUtf8(u.name));
        ins->setDouble(QStringLiteral("AREA"), u.area);
        ins->setInt(QStringLiteral("QUOTA"), u.quota);
        ins->setInt(QStringLiteral("EXTRAVOL"), u.extra);
        ins->setInt(QStringLiteral("FLEXYVOL"), u.flexy);
        ins->execute();
    }

    // Weeks start on the first Sunday of the water year (the scheme's start day).
    QDate start(year + 1993, 10, 1);
    while (start.dayOfWeek() != Qt::Sunday)
        start = start.addDays(1);
    dm.GenerateWeeks(scheme, year, start, 5);

    const std::pair<const char *, QString> defaults[] = {
        {"DEFSCHEME", QString::number(scheme)},
        {"DEFSCHEME_NAME", name},
        {"DEFYEAR", QString::number(year)},
    };
    for (const auto &[id, value] : defaults) {
        auto upd = dm.NewQuery();
        upd->add(QStringLiteral("UPDATE T_LOOKUPSTR SET DESCR = :DESCR WHERE GRP = :GRP AND IDSTR = :IDSTR"));
        upd->setText(QStringLiteral("DESCR"), value);
        upd->setText(QStringLiteral("GRP"), QStringLiteral("SCHEME"));
        upd->setText(QStringLiteral("IDSTR"), QLatin1String(id));
        upd->execute();
    }
    dm.CommitAll();
}

} // namespace

void CreateDatabaseFile(const QString &file, const fbsql::Database::Params &params, bool demo,
                        const QDate &today)
{
    if (QFileInfo::exists(file))
        throw std::runtime_error(QStringLiteral("%1 already exists; it is not overwritten")
                                     .arg(file).toStdString());
    try {
        fbsql::Database db;
        db.setParams(params);
        db.create(file);
        try {
            db.runScript(SchemaSql());
        } catch (...) {
            // Also through a server, where no file can be removed from here.
            try {
                db.drop();
            } catch (const std::exception &) {
            }
            throw;
        }
        db.close();
    } catch (...) {
        // A half-made database is worse than none.
        QFile::remove(file);
        throw;
    }
    const QString keepName = State.DBFileName;
    Tdm local;
    local.SetConnectionParams(params);
    const bool opened = local.OpenDatabase(file);
    State.DBFileName = keepName;
    if (!opened)
        throw std::runtime_error(QStringLiteral("cannot open %1 after creating it").arg(file).toStdString());
    InitLookups(local, nullptr);
    if (demo)
        writeDemo(local, today);
    local.CloseDatabase();
}
