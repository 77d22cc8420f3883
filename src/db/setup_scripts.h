#pragma once
// The setup scripts an installation drops beside the program: statements
// that bring the database up to date, one a line, each run once.

#include <QString>

#include <functional>

class Tdm;

namespace ovra {

// Runs every "ovraclientsetup*.txt" in dir, in name order, one statement a
// line through ExecSql (blank lines passed over). After each statement that
// succeeds the script is rewritten without it, so a failing statement raises
// and leaves only what has not run yet, and nothing runs twice. A script run
// to its end is removed, or renamed to NAME.done; when neither works,
// notRemoved is called with its file name. An unreadable script raises.
void RunSetupScripts(Tdm &dm, const QString &dir,
                     const std::function<void(const QString &fileName)> &notRemoved);

} // namespace ovra
