#include "water_year.h"

#include "db/_dm.h"

namespace benchdata {

void FillWaterYear(Tdm &data)
{
    auto users = data.NewQuery();
    users->add(QStringLiteral(
        "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED,"
        " EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)"
        " WITH RECURSIVE U (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL"
        " SELECT N + 1 FROM U WHERE N < 1000)"
        " SELECT 1, 33, 'U' || LPAD(N, 4, '0'), 'User ' || N, 10, 12000, 0, 0, 0, 0, 0, 0"
        " FROM U"));
    users->execute();

    auto orders = data.NewQuery();
    orders->add(QStringLiteral(
        "INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, OPENTIME,"
        " SOD1Q, SOD1H, SON1Q, SON1H, MADQ, MADH, MANQ, MANH, DIDQ, DIDH, DINQ, DINH,"
        " TOTALQ, TOTALH, NOTE)"
        " WITH RECURSIVE U (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL"
        " SELECT N + 1 FROM U WHERE N < 1000),"
        " W (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM W WHERE N < 50)"
        " SELECT 1, 33, 'U' || LPAD(U.N, 4, '0'), W.N,"
        " IIF(MOD(U.N + W.N, 7) = 0, 'A', IIF(MOD(U.N + W.N, 11) = 0, 'K', 'O')),"
        " IIF(MOD(U.N, 5) = 0, 'E', IIF(MOD(U.N, 9) = 0, 'F', 'K')), '08:00',"
        " 120, 12, 120, 12, 80, 12, 80, 12, 60, 6, 60, 6, 7440, 60,"
        " IIF(MOD(U.N, 3) = 0, 'after harvest', NULL)"
        " FROM U CROSS JOIN W"));
    orders->execute();
    data.CommitAll();
}

} // namespace benchdata
