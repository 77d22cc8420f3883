#pragma once
// Replacing the week time table of the scheme and water year by the one the
// central system publishes: fetch the script, then delete the year's weeks
// and insert the rows of its accepted lines, all committed together once the
// whole script has run. The time table download window and ovractl both
// drive it.

#include "exchange/exchange_session.h"

#include <QStringList>

namespace ovra {

class TimetableDownload {
public:
    TimetableDownload(Tdm &dm, const ExchangeContext &context, TransferReport &report,
                      ftp::FtpClient &client);

    ExchangeOutcome Run();

    // The import alone: logs "Importing data . . .", logs every refused line,
    // then deletes the year's weeks and inserts the accepted lines. Without an
    // accepted line nothing is deleted and the run ends as NotImported. A
    // statement the database refuses undoes the deletion and the inserts before
    // its error is raised again; otherwise the whole is committed. Returns the
    // number of rows inserted.
    int RunScript(const QStringList &lines);

    // Names of the last run.
    const QString &ScriptName() const { return m_scriptName; }
    const QString &LocalPath() const { return m_localPath; }
    const QString &RemotePath() const { return m_remotePath; }

private:
    bool Fetch();

    Tdm &m_dm;
    const ExchangeContext &m_context;
    TransferReport &m_report;
    FtpSteps m_steps;
    ExchangeOutcome m_outcome = ExchangeOutcome::Finished;
    QString m_scriptName;
    QString m_localPath;
    QString m_remotePath;
};

} // namespace ovra
