/*
 * Fetches the time table script over FTP into a local copy, then replaces the week rows of one
 * scheme and water year with the lines that pass judgement. Run sets the names, lets Fetch bring
 * the file and hands its lines to RunScript. The result travels in m_outcome, which starts as
 * Finished and changes when a step ends otherwise. The database is touched only after every line
 * has been judged, and the deletion and inserts share one savepoint and one commit.
 */
#include "exchange/timetable_download.h"

#include "db/_dm.h"
#include "db/savepoint.h"
#include "db/weeks_table.h"
#include "exchange/exchange_text.h"
#include "exchange/timetable_script.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>
#include <vector>

namespace ovra {

namespace {

// The column name serves as the parameter name too, because TimetableInsertSql names each
// parameter after its column.
void bindValue(fbsql::Query &q, const TimetableField &field)
{
    switch (field.value.kind) {
    case ScriptValue::Kind::Null:
        q.setNull(field.column);
        break;
    case ScriptValue::Kind::Integer:
        q.setInt64(field.column, field.value.integer);
        break;
    case ScriptValue::Kind::Text:
        q.setText(field.column, field.value.text);
        break;
    }
}

// A refused line as the log repeats it: one too long to read is cut short.
QString shownLine(const QString &line)
{
    if (line.size() <= MaxExchangeLineLength)
        return line;
    return line.left(80) + QStringLiteral(" . . .");
}

} // namespace

TimetableDownload::TimetableDownload(Tdm &dm, const ExchangeContext &context,
                                     TransferReport &report, ftp::FtpClient &client)
    : m_dm(dm), m_context(context), m_report(report), m_steps(context, report, client)
{
}

ExchangeOutcome TimetableDownload::Run()
{
    m_scriptName = TimetableScriptName(m_context.FtpRemotePath, m_context.YearDescr);
    m_localPath = m_context.AppDir
                  + LocalTimetableScriptName(m_context.FtpRemotePath, m_context.YearDescr);
    m_remotePath = RemoteTimetablePath(m_context.FtpRemotePath, m_scriptName);
    m_outcome = ExchangeOutcome::Finished;
    m_report.ClearLog();

    if (!Fetch())
        return m_outcome;
    // A fetch that reports success is not taken as proof that a file is there; without one the run
    // ends before the database is touched.
    if (!QFileInfo::exists(m_localPath)) {
        m_report.Log(m_localPath + QStringLiteral(" does not exist"));
        m_report.Log(QStringLiteral("Finished . . ."));
        return ExchangeOutcome::NotImported;
    }
    QFile file(m_localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeFileError(
            QStringLiteral("Cannot read the file %1: %2").arg(m_localPath, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded into memory; a file
    // of exactly the limit is still read.
    if (file.size() > MaxTimetableScriptBytes) {
        m_report.Log(QStringLiteral("%1 is larger than %2 bytes; the weeks are kept")
                         .arg(m_localPath)
                         .arg(MaxTimetableScriptBytes));
        m_report.Log(QStringLiteral("Finished . . ."));
        return ExchangeOutcome::NotImported;
    }
    RunScript(ExchangeTextLines(file.readAll()));
    m_report.Log(QStringLiteral("Finished . . ."));
    return m_outcome;
}

bool TimetableDownload::Fetch()
{
    m_report.Log(QStringLiteral("Downloading week time table from OVRA: ") + m_scriptName
                 + QStringLiteral(" . . ."));
    m_report.Log(QStringLiteral("FTP Login . . . ") + m_context.FtpRemotePath
                 + QStringLiteral(" . . ."));
    // LogIn gives only yes or no, so the stop request tells a cancelled login from a failed one.
    if (!m_steps.LogIn()) {
        m_outcome = m_steps.StopRequested() ? ExchangeOutcome::Cancelled
                                            : ExchangeOutcome::LoginFailed;
        return false;
    }
    return m_steps.Retrieve(m_remotePath, m_localPath, MaxTimetableScriptBytes, m_outcome);
}

int TimetableDownload::RunScript(const QStringList &lines)
{
    m_report.Log(QStringLiteral("Importing data . . ."));
    // Every line is judged before anything is deleted: a script without one
    // accepted line leaves the year's weeks as they are.
    std::vector<TimetableLine> accepted;
    for (const QString &line : lines) {
        TimetableLine result = AcceptTimetableLine(line, m_context.SchemeId, m_context.YearIndex);
        if (result.verdict == TimetableLine::Verdict::Blank)
            continue;
        // A refused line is logged and skipped without stopping the import: with 53 lines of which
        // 2 are refused, the other 51 replace the year's rows.
        if (result.verdict == TimetableLine::Verdict::Refused) {
            m_report.Log(QStringLiteral("Refused (") + result.reason + QStringLiteral("): ")
                         + shownLine(line));
            continue;
        }
        accepted.push_back(std::move(result));
    }
    if (accepted.empty()) {
        m_report.Log(QStringLiteral("The script holds no accepted line; the weeks are kept"));
        m_outcome = ExchangeOutcome::NotImported;
        return 0;
    }

    // A statement the database refuses takes the deletion and the earlier
    // inserts back with it, and leaves whatever else the transaction holds.
    Savepoint savepoint(m_dm.IBDatabase1, m_dm.IBTransaction1, "WEEK_TIMETABLE");
    WeeksTable(m_dm).DeleteYear(m_context.SchemeId, m_context.YearIndex);

    // Lines with the same columns share one prepared statement.
    QHash<QString, std::shared_ptr<fbsql::Query>> inserts;
    for (const TimetableLine &line : accepted) {
        const QString sql = TimetableInsertSql(line.fields);
        // The first use of a key creates an empty pointer, which marks a statement still to be
        // made. Column order counts: SKEMA,JAAR and JAAR,SKEMA give two statements.
        std::shared_ptr<fbsql::Query> &insert = inserts[sql];
        if (!insert) {
            insert = std::shared_ptr<fbsql::Query>(m_dm.NewQuery().release());
            insert->add(sql);
        }
        // Equal SQL text means equal columns, so each parameter is bound anew and no value of the
        // previous line remains.
        for (const TimetableField &field : line.fields)
            bindValue(*insert, field);
        insert->execute();
    }
    // Reached only when every insert has succeeded. The savepoint is settled before the commit,
    // since a commit ends the transaction it belongs to.
    savepoint.keep();
    m_dm.CommitAll();
    return int(accepted.size());
}

} // namespace ovra
