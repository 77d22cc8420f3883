#pragma once
// A real FTP server for tests (pyftpdlib): 127.0.0.1 at a free port, one user,
// its own temporary folder. It runs from start() until stop() or the end of scope.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Whether something on 127.0.0.1 accepts a connection at this port.
bool AcceptsConnections(quint16 port);

class FtpServer {
public:
    struct Options {
        QString user = QStringLiteral("scheme3");
        QString password = QStringLiteral("Wat3r-Orders!");
        qint64 throttleBytesPerSecond = 0; // 0: full speed
        QString tlsCertFile;               // PEM with certificate and key: the server offers TLS
        bool allowRename = true;           // false: RNFR and RNTO are refused
        bool allowDotNames = true;         // false: storing ".name" is refused with 553
        bool answerSize = true;            // false: SIZE is not answered
        // The reply refusing a dot name, as servers word it; empty: 553.
        QString dotNameReply;
        // "Not allowed", not "not there", as proftpd's rules answer: SIZE,
        // the listings (NLST, LIST, MLSD) and DELE refused with 550
        // "Operation not permitted".
        bool refuseSize = false;
        bool refuseListing = false;
        bool refuseDelete = false;
        bool refuseOverwrite = false; // STOR and RNTO onto an existing name refused
        bool refusePassive = false;   // PASV and EPSV refused: active mode only
        // The connection drops once a store has received this many bytes, the
        // part stored so far staying as it is (a broken link); 0: never.
        qint64 breakStoreAfter = 0;
    };

    FtpServer();
    explicit FtpServer(Options options);
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    // Starts the server and waits until it accepts connections; false with errorString().
    bool start();
    QString errorString() const { return m_error; }

    // Kills the server at once, as a crash or a pulled cable would.
    void stop();
    // Freezes the server: connections stay open but nothing is answered.
    void pause();
    void resume();

    QString address() const; // "127.0.0.1:port", as an FTP host setting
    quint16 port() const { return m_port; }
    const Options &options() const { return m_options; }
    // The folder the user sees as "/", and the local path of a remote path.
    QString root() const { return m_root.path(); }
    QString localPath(const QString &remotePath) const;

private:
    Options m_options;
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_paused = false;
    QString m_error;
};
