#pragma once
// What the three exchanges share: the scheme, water year, folders and FTP
// login they work with, and the FTP steps that each of them logs the same
// way (login, a transfer with its percentage line, logout).

#include "core/install_settings.h"
#include "core/scheme_year.h"
#include "exchange/transfer_report.h"
#include "platform/ftp/ftpclient.h"

#include <QString>

#include <functional>
#include <stdexcept>

class Tdm;

namespace ovra {

// A local file of an exchange that cannot be written or read; the text names it.
class ExchangeFileError : public std::runtime_error {
public:
    explicit ExchangeFileError(const QString &message) : std::runtime_error(message.toStdString())
    {
    }
};

// Everything an exchange reads from the program: taken once per run.
struct ExchangeContext {
    int SchemeId = 0; // the scheme the exchange was started for
    int Scheme = 0;   // SCHEME of the loaded scheme record
    int YearIndex = 0;
    QString YearDescr;     // as the main window shows it, e.g. "2013/2014"
    QString FtpRemotePath; // the scheme's folder on the server
    QString AppDir;        // the exchange folders' base (the program directory when it
                           // can be written), with its trailing separator
    install::FtpSettings Ftp;
};

// For the scheme and water year given, with the exchange folders below
// programDir (or where they go when it cannot be written), the data
// module's scheme record and the installation settings.
ExchangeContext ExchangeContextFor(Tdm &dm, const SchemeYear &at, const QString &programDir);

// AppDir + "orders" with a trailing separator; the folder is created when it
// is missing (an error doing so is left to the step that writes there).
QString OrdersFolder(const QString &appDir);
void MakeOrdersFolder(const QString &appDir);

// The server as the log names it: the host, with ":port" when not 21.
QString FtpHostText(const install::FtpSettings &settings);

// How every exchange ends.
enum class ExchangeOutcome {
    Finished,     // every step ran
    NothingFound, // upload: the list holds no orders
    LoginFailed,
    TransferFailed, // store or retrieve refused, missing or broken
    Cancelled,      // Close pressed while the client was busy
    NotImported,    // download: no usable order file; the local orders are untouched
};

// True for the outcomes a scheduled run reports as failure.
bool IsFailure(ExchangeOutcome outcome);

// The FTP steps as the exchange windows log them.
class FtpSteps {
public:
    FtpSteps(const ExchangeContext &context, TransferReport &report, ftp::FtpClient &client);

    // Host, user, password, binary mode, passive mode, TLS and timeout of the
    // installation; logs "Attempting login to <host> . . ." and logs in. On
    // failure logs "Login failed . . ." and the reason.
    bool LogIn();

    // Runs a store or retrieve with the progress handler installed: the
    // progress starts at 0 of maximum bytes and each block rewrites the last
    // log line. The handler is removed again on every path.
    ftp::FtpResult Transfer(qint64 maximum, const std::function<ftp::FtpResult()> &operation);

    // The reason of a failed step as a log line of its own.
    void LogReason(const ftp::FtpResult &result);

    // After a login: logs the remote and local file, retrieves one into the
    // other with the progress line, logs the end ("Downloading complete." or
    // "Download failed . . ." and the reason) and logs out. A file over
    // maxBytes is refused before it comes when the server announces its size,
    // and stopped at the limit otherwise. On failure the outcome says why (a
    // transfer failure or Close pressed).
    bool Retrieve(const QString &remotePath, const QString &localPath, qint64 maxBytes,
                  ExchangeOutcome &outcome);

    bool StopRequested() const { return m_report.StopRequested(); }

    ftp::FtpClient &Client() { return m_client; }
    TransferReport &Report() { return m_report; }

private:
    const ExchangeContext &m_context;
    TransferReport &m_report;
    ftp::FtpClient &m_client;
};

} // namespace ovra
