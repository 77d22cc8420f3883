#pragma once
// The baseline of an order file's import: a bare loop over Firebird's OO API
// that reads the file line by line, cuts each line at its commas once and
// inserts it with one prepared statement whose parameters are laid into the
// message by position; and the year's water used worked out in one
// set-based statement. Also the order lines the benchmarks import.

#include "bare_firebird.h"

#include "db/_dm.h"
#include "db/history.h"
#include "order_rules/DayNightOrder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <charconv>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace ovra;

namespace bare {

// One line as the central system sends it: types is the order type and the
// water type ("O,K"), rates the rates A, B and C; the first six slots at the
// rates their letters name, the ten others empty.
inline QByteArray OrderLine(const QByteArray &userId, int week, const char *types,
                            const char *rates = "120,80,60", const char *slotLetters = "AABBCC")
{
    QByteArray line = "1,33," + userId + ',' + QByteArray::number(week) + ',' + types + ',' + rates;
    static const int hours[] = {12, 12, 12, 12, 6, 6};
    for (int k = 0; k < 6; ++k)
        line += ',' + QByteArray(1, slotLetters[k]) + ',' + QByteArray::number(hours[k]);
    line += QByteArray(",,12").repeated(10);
    return line + ",5280,60,08:00,SYSDBA, 4.5306437500000000E+004\r\n";
}

inline std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

inline int Number(std::string_view s)
{
    s = Trimmed(s);
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The prepared insert, fed one line at a time.
class OrderInserter {
public:
    OrderInserter(Tdm &data, int scheme, int year)
        : m_scheme(qint16(scheme)),
          m_year(qint16(year)),
          m_q(data.IBDatabase1, data.IBTransaction1,
              "INSERT INTO T_ORDERS(SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
              "OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,MANH,DIDQ,DIDH,"
              "DINQ,DINH,WODQ,WODH,WONQ,WONH,DODQ,DODH,DONQ,DONH,VRDQ,VRDH,VRNQ,"
              "VRNH,SADQ,SADH,SANQ,SANH,SOD2Q,SOD2H,SON2Q,SON2H,TOTALQ,TOTALH,NOTE)"
              " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
              "?,?,?,?,?,?,?,?,?,?,?)")
    {
    }

    // One line without its line end; a line of too few fields is passed by.
    void insert(std::string_view line)
    {
        m_f.assign(1, std::string_view()); // fields count from 1
        size_t from = 0;
        for (;;) {
            const size_t comma = line.find(',', from);
            m_f.push_back(Trimmed(line.substr(from, comma - from)));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        if (m_f.size() < 45)
            return;
        const auto &f = m_f;
        const bool cancel = f[5] == "K";
        const int rates[3] = {Number(f[7]), Number(f[8]), Number(f[9])};
        m_q.set<qint16>(0, m_scheme);
        m_q.set<qint16>(1, m_year);
        m_q.setText(2, f[3]);
        m_q.set<qint16>(3, qint16(Number(f[4])));
        m_q.setText(4, f[5]);
        m_q.setText(5, f[6]);
        m_q.setText(6, f[44]);
        qint64 totalQ = 0;
        int totalH = 0;
        for (int k = 0; k < SlotCount; ++k) {
            const std::string_view letter = f[size_t(10 + 2 * k)];
            int rate = letter == "A"   ? rates[0]
                       : letter == "B" ? rates[1]
                       : letter == "C" ? rates[2]
                                       : 0;
            if (cancel)
                rate = -rate;
            const int hours = Number(f[size_t(11 + 2 * k)]);
            if (rate == 0) {
                m_q.setNull(unsigned(7 + 2 * k));
                m_q.setNull(unsigned(8 + 2 * k));
                continue;
            }
            m_q.set<qint32>(unsigned(7 + 2 * k), rate);
            m_q.set<qint16>(unsigned(8 + 2 * k), qint16(hours));
            totalQ += qint64(rate < 0 ? -rate : rate) * hours;
            totalH += hours;
        }
        m_q.set<qint32>(39, qint32(cancel ? -totalQ : totalQ));
        m_q.set<qint16>(40, qint16(totalH));
        m_q.setNull(41);
        m_q.execute();
    }

private:
    qint16 m_scheme;
    qint16 m_year;
    Statement m_q;
    std::vector<std::string_view> m_f;
};

// Every line of a file held in memory.
inline void ImportOrders(Tdm &data, const QByteArray &file, int scheme = 1, int year = 33)
{
    // An import tells the history so, as the program's does; the bare loop
    // writes no entries of its own.
    const OrderImportHistory import(data);
    OrderInserter insert(data, scheme, year);
    const std::string_view text(file.constData(), size_t(file.size()));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        insert.insert(line);
    }
}

// The year's water used of every user: a plain loop over the users, each
// user's orders summed by the orders' key and the user's row updated: faster
// than one set-based MERGE of the same sums, which sorts the year's orders.
inline void UpdateWaterUsed(Tdm &data, int scheme, int year)
{
    Statement q(data.IBDatabase1, data.IBTransaction1,
                "EXECUTE BLOCK (S SMALLINT = ?, Y SMALLINT = ?) AS"
                " DECLARE U VARCHAR(10); DECLARE Q BIGINT; DECLARE E BIGINT; DECLARE F BIGINT;"
                " BEGIN"
                " FOR SELECT USERID FROM T_USERS WHERE SCHEME = :S AND YR = :Y INTO :U DO"
                " BEGIN"
                " SELECT COALESCE(SUM(IIF(WATERTYPE = 'K', TOTALQ, 0)), 0),"
                " COALESCE(SUM(IIF(WATERTYPE = 'E', TOTALQ, 0)), 0),"
                " COALESCE(SUM(IIF(WATERTYPE = 'F', TOTALQ, 0)), 0)"
                " FROM T_ORDERS WHERE SCHEME = :S AND YR = :Y AND USERID = :U INTO :Q, :E, :F;"
                " UPDATE T_USERS SET QUOTAUSED = :Q, EXTRAUSED = :E, FLEXYUSED = :F"
                " WHERE SCHEME = :S AND YR = :Y AND USERID = :U;"
                " END"
                " END");
    q.set<qint16>(0, qint16(scheme));
    q.set<qint16>(1, qint16(year));
    q.execute();
}

// The file read line by line from the disk (the stdio stream's buffer and
// one line held), every line inserted, then the water used: the plain
// import whose memory does not grow with the file.
// *waterUsedSeconds, when given, takes the water used statement's time.
// With savepointPerUser each user's lines go inside a savepoint of their
// own, released after them, as the program's import keeps each user's
// import whole.
inline bool ImportOrderFile(Tdm &data, const QString &path, int scheme, int year,
                            double *waterUsedSeconds = nullptr, bool savepointPerUser = false)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    {
        const OrderImportHistory import(data);
        OrderInserter insert(data, scheme, year);
        char *buffer = nullptr;
        size_t room = 0;
        ssize_t n;
        std::optional<Statement> set, release;
        if (savepointPerUser) {
            set.emplace(data.IBDatabase1, data.IBTransaction1, "SAVEPOINT BARE_USER");
            release.emplace(data.IBDatabase1, data.IBTransaction1, "RELEASE SAVEPOINT BARE_USER");
        }
        std::string user;
        bool open = false;
        while ((n = getline(&buffer, &room, file)) >= 0) {
            std::string_view line(buffer, size_t(n));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.remove_suffix(1);
            if (savepointPerUser) {
                const size_t from = line.find(',', line.find(',') + 1) + 1;
                const std::string_view id = Trimmed(line.substr(from, line.find(',', from) - from));
                if (!open || id != user) {
                    if (open)
                        release->execute();
                    set->execute();
                    open = true;
                    user = id;
                }
            }
            insert.insert(line);
        }
        if (open)
            release->execute();
        std::free(buffer);
        QElapsedTimer t;
        t.start();
        UpdateWaterUsed(data, scheme, year);
        if (waterUsedSeconds)
            *waterUsedSeconds = t.nsecsElapsed() / 1e9;
    }
    std::fclose(file);
    return true;
}

} // namespace bare
