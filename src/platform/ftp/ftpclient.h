#pragma once
// FTP client over libcurl for the exchange with the central system: log in,
// store, retrieve and size files, with per-block progress and a heartbeat that
// keeps the window alive while the client waits. One transfer at a time, in
// the calling (event) thread.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace ftp {

enum class TlsMode {
    Off,     // plain FTP only
    Try,     // TLS when the server offers it, plain FTP otherwise
    Require, // TLS on the control and data connections, or no session at all
    Implicit // TLS from the first byte (FTPS, usually port 990), on every connection
};

// The outcome of one operation. The error text never holds the password.
struct FtpResult {
    enum class Status { Ok, Failed, Cancelled };

    Status status = Status::Ok;
    QString error; // empty when Ok
    // Failed with the server's own refusal (a 4xx or 5xx reply): the server
    // still answers, it said no.
    bool refused = false;
    // The code of the server's last reply (553: a file name it does not
    // allow); 0 when it sent none.
    int reply = 0;
    // That reply as the server wrote it ("550 No such file or directory").
    QString replyText{};
    // Bytes of the file moved before the failure.
    qint64 transferred = 0;
    // The server's certificate was refused as untrusted (or its key is not
    // the pinned one), with its SHA-256 fingerprint ("AB:CD:...") when known.
    bool untrustedCertificate = false;
    QString certificateFingerprint{};

    bool ok() const { return status == Status::Ok; }
    bool cancelled() const { return status == Status::Cancelled; }
    explicit operator bool() const { return ok(); }
};

class FtpClient {
public:
    // Called per block moved on the data connection, with the bytes moved so far.
    using ProgressHandler = std::function<void(qint64 transferred)>;
    // Called while the client waits, so the window can process pending events.
    using Heartbeat = std::function<void()>;

    static constexpr std::chrono::milliseconds defaultHeartbeatInterval{200};
    static constexpr std::chrono::seconds defaultTimeout{30};

    FtpClient();
    ~FtpClient(); // logs out
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // "host" or "host:port" ("[::1]:2121" for an IPv6 address); port 21 otherwise.
    void setHost(const QString &hostAndPort);
    QString host() const { return m_host; }
    void setUserName(const QString &userName);
    void setPassword(const QString &password);

    void setBinaryMode(bool binary); // default on
    void setPassive(bool passive);   // default on
    void setTlsMode(TlsMode mode);   // default Try
    // A PEM file of certificates to trust for TLS in place of the default
    // bundle (a central server with its own certificate authority); empty: the default.
    void setCaFile(const QString &pemFile);
    // The server's public key in libcurl's "sha256//BASE64" form: a server
    // showing exactly this key is trusted whoever signed its certificate.
    void setPinnedPublicKey(const QString &pin);
    // A retrieve stops, and fails, once the file passes this many bytes,
    // and does not start when the server announces more; 0: no limit.
    void setMaxDownloadSize(qint64 bytes);
    // Connecting, each server reply and a stalled transfer fail after this long.
    void setTimeout(std::chrono::seconds timeout);
    // A store into a folder that does not exist creates it (default off).
    void setCreateMissingFolders(bool create);

    // An empty handler removes it.
    void setProgressHandler(ProgressHandler handler);
    void setHeartbeat(Heartbeat heartbeat,
                      std::chrono::milliseconds interval = defaultHeartbeatInterval);

    // Connects, authenticates and checks the session with a harmless command
    // (PWD). Starts a fresh session: an earlier one is closed first. Every
    // later command and transfer runs in this session, and TLS data
    // connections resume its TLS session (as vsftpd and proftpd require).
    FtpResult login();
    // Whether the session's login and files go encrypted: always under
    // Require, under Try only when the server took TLS.
    bool isEncrypted() const { return m_encrypted; }
    // Stores a local file under a remote path ("/" separated, repeated "/"
    // counting as one; a leading "/" is the server's root, otherwise the
    // login folder). The remote folder must exist unless setCreateMissingFolders.
    // Remote names go in ISO 8859-1, the encoding of the exchange files'
    // lines, so the central system sees a user's name alike in both; a name
    // that ISO 8859-1 cannot hold is refused.
    FtpResult storeFile(const QString &localPath, const QString &remotePath);
    // Retrieves a remote file into a local file. On failure the local file is
    // left as it was: the data goes to localPath + ".part", renamed over the
    // real name once whole and removed otherwise.
    FtpResult retrieveFile(const QString &remotePath, const QString &localPath);
    // Renames a remote file (RNFR, RNTO); paths as for storeFile.
    FtpResult renameFile(const QString &fromPath, const QString &toPath);
    // Deletes a remote file (DELE).
    FtpResult deleteFile(const QString &remotePath);
    // The size the server reports, or -1 when the file is missing or the
    // question fails (lastResult() says why).
    qint64 fileSize(const QString &remotePath);
    // Whether a file is on the server. SIZE answers first; where the server
    // will not say (a refusal that does not name a missing file), the names
    // of its folder (NLST) do. Unknown when the server refuses both or does
    // not answer: "not allowed to ask" is not "not there".
    enum class Presence { Absent, Present, Unknown };
    Presence presence(const QString &remotePath);
    // The names in a remote folder (NLST), without their folder.
    FtpResult listNames(const QString &folder, QStringList &names);
    // Whether the login can enter a remote folder (CWD); the session stays
    // in its login folder.
    FtpResult checkFolder(const QString &folder);
    // Closes the session (QUIT). Harmless when not logged in.
    void logout();

    bool isLoggedIn() const { return m_loggedIn; }
    bool isBusy() const { return m_busy; }
    const FtpResult &lastResult() const { return m_lastResult; }

    // Ends the running transfer promptly with a Cancelled result. Meant to be
    // called from the heartbeat or the progress handler; does nothing when idle.
    // (Those handlers may cancel, but must not destroy the client.)
    void cancel();

private:
    class Transfer;
    friend class Transfer;
    friend struct SocketCallbacks;

    FtpResult run(Transfer &transfer);
    FtpResult checkReady(bool needLogin) const;
    FtpResult checkRemotePath(const QString &remotePath) const;
    FtpResult runCommands(const QStringList &commands);
    FtpResult finish(FtpResult result);
    QString url(const QString &remotePath) const;
    QString scrub(QString text) const;
    QString probeFingerprint();
    void beatIfDue();

    QString m_host;
    QString m_hostName;
    QString m_entryPath; // the login folder, as PWD named it
    int m_port = 21;
    QString m_hostError;
    QString m_userName;
    QString m_password;
    bool m_binary = true;
    bool m_passive = true;
    TlsMode m_tlsMode = TlsMode::Try;
    QString m_caFile;
    QString m_pinnedPublicKey;
    qint64 m_maxDownloadSize = 0;
    std::chrono::seconds m_timeout = defaultTimeout;
    bool m_createMissingFolders = false;

    ProgressHandler m_progress;
    Heartbeat m_heartbeat;
    std::chrono::milliseconds m_heartbeatInterval = defaultHeartbeatInterval;
    std::chrono::steady_clock::time_point m_lastBeat;
    bool m_inHeartbeat = false;
    Transfer *m_transfer = nullptr; // the running one

    // The TLS sessions the session's transfers share, so that each data
    // connection resumes the control connection's. Declared first: it
    // outlives the connections that use it.
    struct ShareDeleter {
        void operator()(void *share) const;
    };
    std::unique_ptr<void, ShareDeleter> m_share;
    // The session: libcurl keeps the logged-in control connection in the
    // multi handle's cache between transfers.
    struct MultiDeleter {
        void operator()(void *multi) const;
    };
    std::unique_ptr<void, MultiDeleter> m_multi;
    bool m_loggedIn = false;
    bool m_encrypted = false;
    bool m_busy = false;
    bool m_cancelRequested = false;
    FtpResult m_lastResult;
};

} // namespace ftp
