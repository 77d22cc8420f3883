#pragma once
// vsftpd from Debian's package, started by hand for a test: its own
// configuration file and folder, the package's "ftp" user for the login
// "anonymous", a port of 127.0.0.1, stopped by its process id. In TLS mode
// it requires TLS on the control and data connections, and that each data
// connection resumes the control connection's TLS session (vsftpd's
// default), with a self-signed certificate made by openssl at start.
// vsftpd must start as root; skipReason() says when it cannot run here.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class VsftpdServer {
public:
    enum class Mode { Plain, Tls };

    // extraLines: more lines of its configuration ("anon_max_rate=20000").
    explicit VsftpdServer(Mode mode, QStringList extraLines = {});
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer &) = delete;
    VsftpdServer &operator=(const VsftpdServer &) = delete;

    // Why the server cannot run on this machine (not root, no vsftpd or
    // openssl); empty when it can.
    static QString skipReason();

    // Starts the server and waits until it accepts connections; false with errorString().
    bool start();
    QString errorString() const { return m_error; }
    void stop();

    QString address() const; // "127.0.0.1:port"
    static QString user() { return QStringLiteral("anonymous"); }
    static QString password() { return QStringLiteral("office@scheme.example"); }
    // The folder the login sees as "/"; folders made below it with mkpath()
    // can be written by the login.
    QString root() const;
    QString localPath(const QString &remotePath) const;
    bool mkpath(const QString &remotePath) const;

    // TLS: the certificate (PEM), its SHA-256 fingerprint ("AB:CD:...") and
    // the pin of its public key ("sha256//BASE64").
    QString certificateFile() const;
    QString fingerprint() const { return m_fingerprint; }
    QString publicKeyPin() const { return m_pin; }

    // The commands and replies the server logged.
    QString protocolLog() const;

private:
    bool makeCertificate();

    Mode m_mode;
    QStringList m_extraLines;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_fingerprint;
    QString m_pin;
    QString m_error;
};
