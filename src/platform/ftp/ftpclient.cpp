#include "platform/ftp/ftpclient.h"

#include <QCryptographicHash>
#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include "platform/ftp/curl_library.h"
#include "platform/os/file_modes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#ifdef __linux__
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>
#endif
#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif

namespace ftp {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL *easy) const { Curl()->easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ListDeleter {
    void operator()(curl_slist *list) const { Curl()->slist_free_all(list); }
};
using CommandList = std::unique_ptr<curl_slist, ListDeleter>;

// Adds a transfer to the session for the length of one operation. Removing a
// transfer that is still running aborts it.
class MultiAttachment {
public:
    MultiAttachment(CURLM *multi, CURL *easy)
        : m_multi(multi), m_easy(easy), m_code(Curl()->multi_add_handle(multi, easy))
    {
    }
    ~MultiAttachment()
    {
        if (m_code == CURLM_OK)
            Curl()->multi_remove_handle(m_multi, m_easy);
    }
    MultiAttachment(const MultiAttachment &) = delete;
    MultiAttachment &operator=(const MultiAttachment &) = delete;
    CURLMcode code() const { return m_code; }

private:
    CURLM *m_multi;
    CURL *m_easy;
    CURLMcode m_code;
};

// Sets a flag for the length of a scope, also when the scope ends by an exception.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

FtpResult failure(const QString &error)
{
    return FtpResult{FtpResult::Status::Failed, error};
}

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool isHostNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
           || c == u'.' || c == u'-' || c == u'_';
}

bool isIpv6Character(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')
           || c == u':' || c == u'.';
}

// Remote names go in ISO 8859-1, as the exchange files' lines do.
bool fitsLatin1(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// The SHA-256 fingerprint of the server's certificate, as "AB:CD:...", from
// the PEM text libcurl reports; empty when it reported none.
QString certificateFingerprint(CURL *easy)
{
    curl_certinfo *info = nullptr;
    if (Curl()->easy_getinfo(easy, CURLINFO_CERTINFO, &info) != CURLE_OK || !info
        || info->num_of_certs < 1)
        return QString();
    for (curl_slist *item = info->certinfo[0]; item; item = item->next) {
        const QByteArray field(item->data);
        if (!field.startsWith("Cert:"))
            continue;
        QByteArray base64;
        for (const QByteArray &line : field.mid(5).split('\n')) {
            if (!line.startsWith("-----"))
                base64 += line.trimmed();
        }
        const QByteArray der = QByteArray::fromBase64(base64);
        if (der.isEmpty())
            return QString();
        return QString::fromLatin1(
            QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
    }
    return QString();
}

// Of a sending socket: the bytes handed to it that the peer has not yet
// acknowledged, and the receive window the peer last offered (it opens
// again as the peer's program reads); -1 where the system does not tell.
struct SendState {
    qint64 queued = -1;
    qint64 window = -1;
};

SendState sendState(curl_socket_t socket)
{
    SendState state;
#ifdef __linux__
    if (socket == CURL_SOCKET_BAD)
        return state;
    int queued = 0;
    if (::ioctl(socket, SIOCOUTQ, &queued) == 0)
        state.queued = queued;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
        && length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
        state.window = info.tcpi_snd_wnd;
#else
    Q_UNUSED(socket);
#endif
    return state;
}

// A remote path with its separators collapsed, so "//orders/x" (a scheme
// without a folder) names the same file as "/orders/x".
QString collapseSlashes(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == u'/' && out.endsWith(u'/'))
            continue;
        out.append(c);
    }
    return out;
}

} // namespace

void FtpClient::MultiDeleter::operator()(void *multi) const
{
    // Closes the cached control connection, which sends QUIT.
    Curl()->multi_cleanup(static_cast<CURLM *>(multi));
}

void FtpClient::ShareDeleter::operator()(void *share) const
{
    Curl()->share_cleanup(static_cast<CURLSH *>(share));
}

// Closes libcurl's sockets; an upload's data connection first gives the
// server what is queued.
struct SocketCallbacks {
    static int onClose(void *data, curl_socket_t socket);
};

// One easy handle set up for one operation, and what its callbacks gather.
class FtpClient::Transfer {
public:
    explicit Transfer(FtpClient &client)
        : m_client(client), m_easy(Curl() ? Curl()->easy_init() : nullptr)
    {
        m_errorBuffer[0] = '\0';
        if (!m_easy)
            return;
        set(CURLOPT_ERRORBUFFER, m_errorBuffer);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, client.m_tlsMode == TlsMode::Implicit ? "ftps" : "ftp");
        set(CURLOPT_USERNAME, client.m_userName.toUtf8().constData());
        set(CURLOPT_PASSWORD, client.m_password.toUtf8().constData());
        set(CURLOPT_TRANSFERTEXT, client.m_binary ? 0L : 1L);
        set(CURLOPT_FTPPORT, client.m_passive ? nullptr : "-");
        set(CURLOPT_USE_SSL, client.m_tlsMode == TlsMode::Off   ? long(CURLUSESSL_NONE)
                             : client.m_tlsMode == TlsMode::Try ? long(CURLUSESSL_TRY)
                                                                : long(CURLUSESSL_ALL));
        if (!client.m_caFile.isEmpty())
            set(CURLOPT_CAINFO, QFile::encodeName(client.m_caFile).constData());
        if (!client.m_pinnedPublicKey.isEmpty()) {
            set(CURLOPT_PINNEDPUBLICKEY, client.m_pinnedPublicKey.toLatin1().constData());
            // The pinned key names the server; no authority need vouch for it.
            // Its name is still checked.
            if (client.m_caFile.isEmpty())
                set(CURLOPT_SSL_VERIFYPEER, 0L);
        }
        if (client.m_tlsMode != TlsMode::Off)
            set(CURLOPT_CERTINFO, 1L); // the fingerprint of a refused certificate
        if (client.m_share)
            set(CURLOPT_SHARE, client.m_share.get());

        const long seconds = long(client.m_timeout.count());
        set(CURLOPT_CONNECTTIMEOUT, seconds);
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
        set(CURLOPT_ACCEPTTIMEOUT_MS, seconds * 1000L);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, seconds);

        // Without folder creation the path goes whole into each command (STOR /a/b/x);
        // creating folders needs a CWD per level to find the missing ones.
        set(CURLOPT_FTP_FILEMETHOD, client.m_createMissingFolders ? long(CURLFTPMETHOD_MULTICWD)
                                                                  : long(CURLFTPMETHOD_NOCWD));
        set(CURLOPT_FTP_CREATE_MISSING_DIRS, client.m_createMissingFolders
                                                 ? long(CURLFTP_CREATE_DIR_RETRY)
                                                 : long(CURLFTP_CREATE_DIR_NONE));

        set(CURLOPT_HEADERFUNCTION, &Transfer::onReply);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Transfer::onIdle);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket);
        set(CURLOPT_SOCKOPTDATA, this);
        // Kept by the session's connection beyond this transfer: the client, not the transfer.
        set(CURLOPT_CLOSESOCKETFUNCTION, &SocketCallbacks::onClose);
        set(CURLOPT_CLOSESOCKETDATA, &client);
    }

    CURL *handle() const { return m_easy.get(); }
    bool isValid() const { return m_easy && m_setupCode == CURLE_OK; }
    QString setupError() const
    {
        if (!Curl())
            return CurlLoadError();
        return m_easy ? QString::fromUtf8(Curl()->easy_strerror(m_setupCode))
                      : QStringLiteral("Cannot create a transfer handle");
    }

    void setUrl(const QString &url) { set(CURLOPT_URL, url.toUtf8().constData()); }

    // TLS is required, any certificate is read, and no key matches: the
    // connection ends after the handshake.
    void probeCertificate()
    {
        set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        set(CURLOPT_SSL_VERIFYPEER, 0L);
        set(CURLOPT_SSL_VERIFYHOST, 0L);
        set(CURLOPT_CERTINFO, 1L);
        set(CURLOPT_PINNEDPUBLICKEY, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
        set(CURLOPT_USERNAME, "anonymous");
        set(CURLOPT_PASSWORD, "");
    }

    // Commands only, no data; what libcurl reports as headers of the file
    // (its size) must not reach standard output.
    void askOnly()
    {
        set(CURLOPT_NOBODY, 1L);
        set(CURLOPT_WRITEFUNCTION, &Transfer::discard);
    }

    // The folder's names (NLST) instead of a file.
    void listOnly() { set(CURLOPT_DIRLISTONLY, 1L); }

    // Raw commands sent once logged in, each of which must not be refused.
    void sendCommands(const QStringList &commands)
    {
        for (const QString &command : commands) {
            const QByteArray bytes = command.toLatin1();
            curl_slist *head = Curl()->slist_append(m_commands.get(), bytes.constData());
            if (!head) {
                if (m_setupCode == CURLE_OK)
                    m_setupCode = CURLE_OUT_OF_MEMORY;
                return;
            }
            if (!m_commands)
                m_commands.reset(head);
        }
        set(CURLOPT_QUOTE, m_commands.get());
    }

    void readFrom(QIODevice *source, qint64 size)
    {
        m_source = source;
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        set(CURLOPT_READFUNCTION, &Transfer::onRead);
        set(CURLOPT_READDATA, this);
    }

    void writeTo(QIODevice *sink)
    {
        m_sink = sink;
        set(CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        set(CURLOPT_WRITEDATA, this);
        // A size the server announces is checked before the data comes.
        if (m_client.m_maxDownloadSize > 0)
            set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_client.m_maxDownloadSize));
    }

    // The failure text: libcurl's words, its detail, and the server's last
    // reply when the detail does not already quote it (a download broken
    // after "150 Opening" says so).
    QString describe(CURLcode code) const
    {
        QString text = QString::fromUtf8(Curl()->easy_strerror(code));
        const QString detail = QString::fromUtf8(m_errorBuffer).trimmed();
        if (!detail.isEmpty() && detail != text)
            text += QStringLiteral(": ") + detail;
        if (!m_localError.isEmpty())
            text += QStringLiteral(" (") + m_localError + u')';
        // A transfer under way ("150 Opening ...") that broke says so too.
        const bool underWay = m_lastReply.startsWith(u'1');
        if ((refused() || underWay) && !text.contains(m_lastReply))
            text += (refused() ? QStringLiteral(" - server replied: ")
                               : QStringLiteral(" - the server's last reply: "))
                    + m_lastReply;
        return text;
    }

    // The server's last reply was a refusal.
    bool refused() const { return m_lastReply.startsWith(u'4') || m_lastReply.startsWith(u'5'); }
    int replyCode() const { return m_lastReply.left(3).toInt(); }
    const QString &lastReply() const { return m_lastReply; }
    qint64 moved() const { return m_moved; }
    // The server took AUTH TLS (234) in this transfer.
    bool tookTls() const { return m_tookTls; }
    // The data passed the download limit.
    bool overLimit() const { return m_overLimit; }

    std::exception_ptr pendingException() const { return m_exception; }

    // A stall: neither a reply nor a byte of data for the whole timeout.
    // libcurl's own speed check averages over several seconds and so ends
    // a stall late; this ends it on time, also inside libcurl's blocking waits.
    bool checkStalled()
    {
        if (!m_stalled && Clock::now() - m_lastSign > m_client.m_timeout)
            m_stalled = true;
        return m_stalled;
    }
    bool stalled() const { return m_stalled; }
    void restartWatch()
    {
        m_lastSign = Clock::now();
        ++m_signs;
    }
    // Counts the replies and blocks of data so far: a change within one
    // round of libcurl's work may have moved it on to a step that waits on
    // nothing yet.
    quint64 signs() const { return m_signs; }

private:
    template <typename T>
    void set(CURLoption option, T value)
    {
        if (!m_easy)
            return;
        const CURLcode code = Curl()->easy_setopt(m_easy.get(), option, value);
        if (code != CURLE_OK && m_setupCode == CURLE_OK)
            m_setupCode = code;
    }

    // Runs a handler of the window inside a libcurl callback, where no
    // exception may pass; it is kept and thrown again once the transfer ends.
    template <typename F>
    bool guarded(F &&f)
    {
        try {
            f();
            return true;
        } catch (...) {
            m_exception = std::current_exception();
            return false;
        }
    }

    bool stopRequested() const { return m_client.m_cancelRequested || m_exception || m_stalled; }

    void moved(qint64 bytes)
    {
        restartWatch();
        m_moved += bytes;
        reportProgress();
    }

    // An upload counts what the server has taken: the bytes handed over
    // less those still waiting in the socket (the kernel's send queue,
    // where it tells it) and those the server's side holds unread.
    void reportProgress()
    {
        qint64 taken = m_moved;
        if (m_source) {
            const SendState state = sendState(m_dataSocket);
            if (state.queued != m_lastSend.queued || state.window != m_lastSend.window) {
                m_lastSend = state;
                m_widestWindow = qMax(m_widestWindow, state.window);
                restartWatch(); // the server took some, or read some
            }
            // Less what waits on the server's side unread: the window it
            // offers is that much narrower than its widest.
            const qint64 unread = state.window >= 0 ? qMax<qint64>(0, m_widestWindow - state.window)
                                                    : 0;
            taken = qMax<qint64>(0, m_moved - qMax<qint64>(state.queued, 0) - unread);
        }
        // What the server took never shrinks; a block queued behind others
        // leaves the count as it was.
        if (taken <= m_reported)
            return;
        m_reported = taken;
        if (m_client.m_progress)
            guarded([this, taken] { m_client.m_progress(taken); });
    }

public:
    // Before libcurl closes an upload's data connection and waits for the
    // server's reply, the bytes still queued go out: the server confirms a
    // store only once it has read them all, and the wait for its reply is
    // limited. Meanwhile the window lives and a stall is a stall.
    void drainBeforeClose(curl_socket_t socket)
    {
        if (socket != m_dataSocket)
            return;
        // Until the server has acknowledged every byte and read at least
        // half of what its side holds: a receiver announces its window again
        // once it has doubled, so the last announcement is more than half the
        // largest.
        const auto pending = [this, socket] {
            const SendState state = sendState(socket);
            return state.queued > 0 || (state.window >= 0 && 2 * state.window < m_widestWindow);
        };
        while (m_source && !stopRequested() && pending()) {
            reportProgress();
            guarded([this] { m_client.beatIfDue(); });
            checkStalled();
            waitBriefly();
        }
        reportProgress();
        m_dataSocket = CURL_SOCKET_BAD;
    }

private:
    static void waitBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

    static int onSocket(void *data, curl_socket_t socket, curlsocktype)
    {
        // The latest socket of a transfer is its data connection.
        static_cast<Transfer *>(data)->m_dataSocket = socket;
        return CURL_SOCKOPT_OK;
    }

    static size_t onRead(char *buffer, size_t size, size_t count, void *data)
    {
        auto *self = static_cast<Transfer *>(data);
        if (self->stopRequested())
            return CURL_READFUNC_ABORT;
        const qint64 got = self->m_source->read(buffer, qint64(size * count));
        if (got < 0) {
            self->m_localError = self->m_source->errorString();
            return CURL_READFUNC_ABORT;
        }
        if (got > 0)
            self->moved(got);
        return self->stopRequested() ? CURL_READFUNC_ABORT : size_t(got);
    }

    static size_t onWrite(char *buffer, size_t size, size_t count, void *data)
    {
        auto *self = static_cast<Transfer *>(data);
        const qint64 length = qint64(size * count);
        if (self->stopRequested())
            return 0;
        const qint64 limit = self->m_client.m_maxDownloadSize;
        if (limit > 0 && self->m_moved + length > limit) {
            self->m_overLimit = true;
            return 0;
        }
        if (self->m_sink->write(buffer, length) != length) {
            self->m_localError = self->m_sink->errorString();
            return 0;
        }
        self->moved(length);
        return self->stopRequested() ? 0 : size_t(length);
    }

    static size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

    static size_t onReply(char *buffer, size_t size, size_t count, void *data)
    {
        auto *self = static_cast<Transfer *>(data);
        const QString line = QString::fromLatin1(buffer, qsizetype(size * count)).trimmed();
        if (line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit()
            && line.at(2).isDigit()) {
            self->m_lastReply = line;
            if (line.startsWith(QLatin1String("234")))
                self->m_tookTls = true;
            self->restartWatch();
        }
        return size * count;
    }

    // Called by libcurl while it waits, also inside its own blocking waits
    // (such as the final reply of a transfer), so the heartbeat goes on there.
    static int onIdle(void *data, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
    {
        auto *self = static_cast<Transfer *>(data);
        if (down != self->m_seenDown || up != self->m_seenUp) {
            self->m_seenDown = down;
            self->m_seenUp = up;
            self->restartWatch();
        }
        if (self->m_source)
            self->reportProgress();
        self->guarded([self] { self->m_client.beatIfDue(); });
        self->checkStalled();
        return self->stopRequested() ? 1 : 0;
    }

    FtpClient &m_client;
    CommandList m_commands; // outlives the handle that points at it
    EasyHandle m_easy;
    CURLcode m_setupCode = CURLE_OK;
    char m_errorBuffer[CURL_ERROR_SIZE];
    QString m_lastReply;
    QString m_localError;
    QIODevice *m_source = nullptr;
    QIODevice *m_sink = nullptr;
    qint64 m_moved = 0;
    std::exception_ptr m_exception;
    Clock::time_point m_lastSign = Clock::now();
    quint64 m_signs = 0;
    curl_socket_t m_dataSocket = CURL_SOCKET_BAD;
    SendState m_lastSend{};
    qint64 m_widestWindow = -1;
    qint64 m_reported = 0;
    curl_off_t m_seenDown = 0;
    curl_off_t m_seenUp = 0;
    bool m_stalled = false;
    bool m_tookTls = false;
    bool m_overLimit = false;
};

int SocketCallbacks::onClose(void *data, curl_socket_t socket)
{
    auto *client = static_cast<FtpClient *>(data);
    if (client->m_transfer)
        client->m_transfer->drainBeforeClose(socket);
#ifdef _WIN32
    return ::closesocket(socket);
#else
    return ::close(socket);
#endif
}


FtpClient::FtpClient() = default;

FtpClient::~FtpClient()
{
    logout();
}

void FtpClient::setHost(const QString &hostAndPort)
{
    m_host = hostAndPort.trimmed();
    m_hostName.clear();
    m_port = 21;
    m_hostError.clear();

    QString name = m_host;
    QString port;
    bool ipv6 = false;
    if (name.startsWith(u'[')) {
        const qsizetype end = name.indexOf(u']');
        const QString rest = end < 0 ? QString() : name.mid(end + 1);
        if (end < 0 || (!rest.isEmpty() && !rest.startsWith(u':'))) {
            m_hostError = QStringLiteral("The FTP server address is not valid");
            return;
        }
        port = rest.mid(1);
        name = name.mid(1, end - 1);
        ipv6 = true;
    } else if (name.count(u':') == 1) {
        port = name.mid(name.indexOf(u':') + 1);
        name = name.left(name.indexOf(u':'));
    } else if (name.count(u':') > 1) {
        ipv6 = true;
    }

    const auto valid = ipv6 ? isIpv6Character : isHostNameCharacter;
    if (name.isEmpty()) {
        m_hostError = QStringLiteral("No FTP server is set");
        return;
    }
    for (QChar c : name) {
        if (!valid(c)) {
            m_hostError = QStringLiteral("The FTP server address is not valid");
            return;
        }
    }
    if (!port.isNull()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535) {
            m_hostError = QStringLiteral("The FTP server port is not valid");
            return;
        }
        m_port = number;
    }
    m_hostName = ipv6 ? u'[' + name + u']' : name;
}

void FtpClient::setUserName(const QString &userName)
{
    m_userName = userName;
}

void FtpClient::setPassword(const QString &password)
{
    m_password = password;
}

void FtpClient::setBinaryMode(bool binary)
{
    m_binary = binary;
}

void FtpClient::setPassive(bool passive)
{
    m_passive = passive;
}

void FtpClient::setTlsMode(TlsMode mode)
{
    m_tlsMode = mode;
}

void FtpClient::setCaFile(const QString &pemFile)
{
    m_caFile = pemFile;
}

void FtpClient::setPinnedPublicKey(const QString &pin)
{
    m_pinnedPublicKey = pin;
}

void FtpClient::setMaxDownloadSize(qint64 bytes)
{
    m_maxDownloadSize = qMax<qint64>(bytes, 0);
}

void FtpClient::setTimeout(std::chrono::seconds timeout)
{
    m_timeout = timeout.count() > 0 ? timeout : std::chrono::seconds(1);
}

void FtpClient::setCreateMissingFolders(bool create)
{
    m_createMissingFolders = create;
}

void FtpClient::setProgressHandler(ProgressHandler handler)
{
    m_progress = std::move(handler);
}

void FtpClient::setHeartbeat(Heartbeat heartbeat, std::chrono::milliseconds interval)
{
    m_heartbeat = std::move(heartbeat);
    m_heartbeatInterval = interval.count() > 0 ? interval : defaultHeartbeatInterval;
}

void FtpClient::cancel()
{
    if (m_busy)
        m_cancelRequested = true;
}

FtpResult FtpClient::login()
{
    if (m_busy)
        return checkReady(false);
    logout(); // a fresh session, so a refused login is never hidden by an old one
    FtpResult ready = checkReady(false);
    if (!ready)
        return finish(ready);
    if (hasControlCharacter(m_userName) || hasControlCharacter(m_password))
        return finish(
            failure(QStringLiteral("The FTP user name or password holds a control character")));
    if (!Curl())
        return finish(failure(CurlLoadError()));
    m_share.reset(Curl()->share_init());
    m_multi.reset(Curl()->multi_init());
    if (!m_share || !m_multi
        || Curl()->share_setopt(static_cast<CURLSH *>(m_share.get()), CURLSHOPT_SHARE,
                                CURL_LOCK_DATA_SSL_SESSION)
               != CURLSHE_OK) {
        logout();
        return finish(failure(QStringLiteral("Cannot create an FTP session")));
    }

    FtpResult result;
    {
        // Ended before a failed login's logout: the session's share cannot
        // be freed while a handle still uses it.
        Transfer transfer(*this);
        transfer.setUrl(url(QString()));
        transfer.askOnly(); // log in and read the folder name (PWD), move no data
        result = run(transfer);
        if (result.untrustedCertificate && result.certificateFingerprint.isEmpty())
            result.certificateFingerprint = probeFingerprint();
        if (!result.certificateFingerprint.isEmpty())
            result.error += QStringLiteral(" (the server's certificate has the SHA-256 "
                                           "fingerprint %1)")
                                .arg(result.certificateFingerprint);
        m_loggedIn = result.ok();
        const char *entry = nullptr;
        m_entryPath.clear();
        if (m_loggedIn
            && Curl()->easy_getinfo(transfer.handle(), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK
            && entry)
            m_entryPath = QString::fromLatin1(entry);
        m_encrypted = m_loggedIn
                      && (m_tlsMode == TlsMode::Require || m_tlsMode == TlsMode::Implicit
                          || transfer.tookTls());
    }
    if (!m_loggedIn)
        logout();
    return finish(result);
}

FtpResult FtpClient::storeFile(const QString &localPath, const QString &remotePath)
{
    const FtpResult ready = checkRemotePath(remotePath);
    if (!ready)
        return m_busy ? ready : finish(ready);

    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly))
        return finish(failure(QStringLiteral("Cannot open the local file %1: %2")
                                  .arg(localPath, source.errorString())));
    Transfer transfer(*this);
    transfer.setUrl(url(remotePath));
    transfer.readFrom(&source, source.size());
    return finish(run(transfer));
}

FtpResult FtpClient::retrieveFile(const QString &remotePath, const QString &localPath)
{
    const FtpResult ready = checkRemotePath(remotePath);
    if (!ready)
        return m_busy ? ready : finish(ready);

    // Never a half file under the real name: the data goes to a file beside
    // it whose name says it is not whole, renamed over the real name once
    // the transfer succeeded.
    QFile target(localPath + QStringLiteral(".part"));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return finish(failure(QStringLiteral("Cannot create the local file %1: %2")
                                  .arg(target.fileName(), target.errorString())));
    Transfer transfer(*this);
    transfer.setUrl(url(remotePath));
    transfer.writeTo(&target);
    FtpResult result = run(transfer);
    if (result.ok() && !target.flush())
        result = failure(QStringLiteral("Cannot write the local file %1: %2")
                             .arg(target.fileName(), target.errorString()));
    target.close();
    QString why;
    if (result.ok() && !platform::PutFileInPlace(target.fileName(), localPath, &why))
        result = failure(QStringLiteral("Cannot write the local file %1: %2").arg(localPath, why));
    if (!result.ok())
        target.remove();
    return finish(result);
}

FtpResult FtpClient::renameFile(const QString &fromPath, const QString &toPath)
{
    FtpResult ready = checkRemotePath(fromPath);
    if (ready)
        ready = checkRemotePath(toPath);
    if (!ready)
        return m_busy ? ready : finish(ready);
    return finish(runCommands({QStringLiteral("RNFR ") + collapseSlashes(fromPath),
                               QStringLiteral("RNTO ") + collapseSlashes(toPath)}));
}

FtpResult FtpClient::deleteFile(const QString &remotePath)
{
    const FtpResult ready = checkRemotePath(remotePath);
    if (!ready)
        return m_busy ? ready : finish(ready);
    return finish(runCommands({QStringLiteral("DELE ") + collapseSlashes(remotePath)}));
}

qint64 FtpClient::fileSize(const QString &remotePath)
{
    const FtpResult ready = checkRemotePath(remotePath);
    if (!ready) {
        if (!m_busy)
            finish(ready);
        return -1;
    }
    Transfer transfer(*this);
    transfer.setUrl(url(remotePath));
    transfer.askOnly(); // SIZE, no RETR
    FtpResult result = run(transfer);
    curl_off_t size = -1;
    if (result.ok()
        && (Curl()->easy_getinfo(transfer.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size)
                != CURLE_OK
            || size < 0)) {
        size = -1;
        result =
            failure(QStringLiteral("The server did not report the size of %1").arg(remotePath));
    }
    finish(result);
    return result.ok() ? qint64(size) : -1;
}

namespace {

// A refusal whose words say the file is not there, not that the question is
// not allowed ("550 Permission denied" or "Operation not permitted").
bool namesAMissingFile(const QString &reply)
{
    static const char *const words[] = {"no such file", "not found", "does not exist",
                                        "doesn't exist", "no files found"};
    const QString text = reply.toLower();
    for (const char *w : words) {
        if (text.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

QString folderOf(const QString &remotePath)
{
    const QString path = collapseSlashes(remotePath);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString nameOf(const QString &remotePath)
{
    return remotePath.mid(remotePath.lastIndexOf(u'/') + 1);
}

} // namespace

FtpClient::Presence FtpClient::presence(const QString &remotePath)
{
    if (fileSize(remotePath) >= 0)
        return Presence::Present;
    const FtpResult asked = m_lastResult;
    if (asked.cancelled() || !asked.refused)
        return Presence::Unknown;
    if (namesAMissingFile(asked.replyText))
        return Presence::Absent;
    QStringList names;
    const FtpResult listed = listNames(folderOf(remotePath), names);
    if (listed.ok())
        return names.contains(nameOf(remotePath)) ? Presence::Present : Presence::Absent;
    // An empty folder in the words of some servers ("450 No files found"),
    // or no folder at all.
    if (listed.refused && namesAMissingFile(listed.replyText))
        return Presence::Absent;
    m_lastResult = asked;
    return Presence::Unknown;
}

FtpResult FtpClient::listNames(const QString &folder, QStringList &names)
{
    names.clear();
    const FtpResult ready = checkReady(true);
    if (!ready)
        return m_busy ? ready : finish(ready);
    if (hasControlCharacter(folder) || !fitsLatin1(folder))
        return finish(failure(QStringLiteral("The remote folder %1 cannot be named").arg(folder)));
    QBuffer listing;
    listing.open(QIODevice::WriteOnly);
    Transfer transfer(*this);
    transfer.setUrl(url(folder.endsWith(u'/') ? folder : folder + u'/'));
    transfer.listOnly();
    transfer.writeTo(&listing);
    const FtpResult result = run(transfer);
    if (result.ok()) {
        for (const QByteArray &line : listing.data().split('\n')) {
            const QString name = nameOf(QString::fromLatin1(line.trimmed()));
            if (!name.isEmpty())
                names << name;
        }
    }
    return finish(result);
}

FtpResult FtpClient::checkFolder(const QString &folder)
{
    const FtpResult ready = checkReady(true);
    if (!ready)
        return m_busy ? ready : finish(ready);
    const QString path = collapseSlashes(folder);
    if (path.isEmpty() || path == QLatin1String("/"))
        return finish(FtpResult{});
    if (hasControlCharacter(path) || !fitsLatin1(path))
        return finish(failure(QStringLiteral("The remote folder %1 cannot be named").arg(folder)));
    QString back = m_entryPath;
    if (back.isEmpty())
        back = QStringLiteral("/");
    // The second CWD runs only after the first succeeded.
    return finish(runCommands({QStringLiteral("CWD ") + path, QStringLiteral("CWD ") + back}));
}

// The certificate of a server that the handshake refused: a second
// handshake that trusts any certificate only to read it, and stops at a key
// pinned to nothing before a user name or password is sent.
QString FtpClient::probeFingerprint()
{
    Transfer probe(*this);
    probe.setUrl(url(QString()));
    probe.askOnly();
    probe.probeCertificate();
    run(probe);
    return certificateFingerprint(probe.handle());
}

void FtpClient::logout()
{
    if (m_busy)
        return;
    m_multi.reset();
    m_share.reset();
    m_loggedIn = false;
    m_encrypted = false;
}

FtpResult FtpClient::checkReady(bool needLogin) const
{
    if (m_busy)
        return failure(QStringLiteral("The FTP client is busy with another transfer"));
    if (!m_hostError.isEmpty())
        return failure(m_hostError);
    if (m_hostName.isEmpty())
        return failure(QStringLiteral("No FTP server is set"));
    if (needLogin && !m_loggedIn)
        return failure(QStringLiteral("Not logged in to the FTP server"));
    return FtpResult{};
}

// A file path that can go into a command: logged in, a name, one line.
FtpResult FtpClient::checkRemotePath(const QString &remotePath) const
{
    FtpResult ready = checkReady(true);
    if (ready && (remotePath.isEmpty() || remotePath.endsWith(u'/')))
        ready = failure(QStringLiteral("No remote file name given"));
    if (ready && hasControlCharacter(remotePath))
        ready = failure(QStringLiteral("The remote path holds a control character"));
    if (ready && !fitsLatin1(remotePath))
        ready = failure(QStringLiteral("The remote path %1 holds a character that ISO 8859-1 "
                                       "cannot hold")
                            .arg(remotePath));
    return ready;
}

// Commands on the session's connection with no data moved; the login
// folder is the current one, so a leading "/" is the server's root.
FtpResult FtpClient::runCommands(const QStringList &commands)
{
    Transfer transfer(*this);
    transfer.setUrl(url(QString()));
    transfer.askOnly();
    transfer.sendCommands(commands);
    return run(transfer);
}

FtpResult FtpClient::finish(FtpResult result)
{
    result.error = scrub(result.error);
    m_lastResult = result;
    return result;
}

QString FtpClient::url(const QString &remotePath) const
{
    const QString path = collapseSlashes(remotePath);
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        parts << QString::fromLatin1(part.toLatin1().toPercentEncoding());
    QString encoded = parts.join(u'/');
    // A leading "/" is the server's root, not the login folder.
    if (path.startsWith(u'/') && !encoded.isEmpty())
        encoded.prepend(QStringLiteral("%2F"));
    if (path.endsWith(u'/') && !encoded.isEmpty())
        encoded.append(u'/');
    const QString scheme = m_tlsMode == TlsMode::Implicit ? QStringLiteral("ftps")
                                                          : QStringLiteral("ftp");
    return QStringLiteral("%1://%2:%3/%4").arg(scheme, m_hostName).arg(m_port).arg(encoded);
}

// The password never leaves the client in an error text where the client
// put it: the PASS command and a URL's login. The server's own words stay as
// they are; replacing the password in them would show it (a password "file"
// turned "No such file" into "No such ***").
QString FtpClient::scrub(QString text) const
{
    if (m_password.isEmpty())
        return text;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(m_password));
    for (const QString &form : {m_password, encoded}) {
        text.replace(QStringLiteral("PASS ") + form, QStringLiteral("PASS ***"));
        text.replace(u':' + form + u'@', QStringLiteral(":***@"));
    }
    return text;
}

void FtpClient::beatIfDue()
{
    if (m_inHeartbeat)
        return;
    const auto now = Clock::now();
    // A poll round may wake a moment early; a millisecond of slack keeps the beat regular.
    if (now - m_lastBeat < m_heartbeatInterval - std::chrono::milliseconds(1))
        return;
    // Kept also without a heartbeat: the waits count from the last beat.
    m_lastBeat = now;
    if (!m_heartbeat)
        return;
    FlagScope inHeartbeat(m_inHeartbeat);
    m_heartbeat();
}

FtpResult FtpClient::run(Transfer &transfer)
{
    if (!transfer.isValid())
        return failure(transfer.setupError());
    CURLM *multi = static_cast<CURLM *>(m_multi.get());
    if (!multi)
        return failure(QStringLiteral("Not logged in to the FTP server"));

    FlagScope busy(m_busy);
    m_cancelRequested = false;
    struct Current {
        Transfer *&slot;
        ~Current() { slot = nullptr; }
    } current{m_transfer = &transfer};
    MultiAttachment attachment(multi, transfer.handle());
    if (attachment.code() != CURLM_OK)
        return failure(QString::fromUtf8(Curl()->multi_strerror(attachment.code())));

    m_lastBeat = Clock::now();
    transfer.restartWatch();
    int running = 1;
    while (running > 0 && !m_cancelRequested && !transfer.pendingException()
           && !transfer.stalled()) {
        const quint64 signsBefore = transfer.signs();
        CURLMcode code = Curl()->multi_perform(multi, &running);
        if (code == CURLM_OK && running > 0) {
            // Waits until a socket is ready, libcurl's own timer runs out or
            // the next heartbeat is due, whichever comes first; and not at all
            // when this round brought a reply or data, as libcurl may have
            // nothing yet to wait on for its next step.
            const auto sinceBeat =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastBeat);
            long wait = long(std::max<std::chrono::milliseconds::rep>(
                0, (m_heartbeatInterval - sinceBeat).count()));
            long curlWait = -1;
            if (Curl()->multi_timeout(multi, &curlWait) == CURLM_OK && curlWait >= 0)
                wait = std::min(wait, curlWait);
            if (transfer.signs() != signsBefore)
                wait = 0;
            if (wait > 0)
                code = Curl()->multi_poll(multi, nullptr, 0, int(wait), nullptr);
            beatIfDue();
            transfer.checkStalled();
        }
        if (code != CURLM_OK)
            return failure(QString::fromUtf8(Curl()->multi_strerror(code)));
    }
    if (transfer.pendingException())
        std::rethrow_exception(transfer.pendingException());
    if (m_cancelRequested)
        return FtpResult{FtpResult::Status::Cancelled, QStringLiteral("Transfer cancelled")};
    if (transfer.stalled())
        return failure(QStringLiteral("Timeout was reached: no reply and no data from the "
                                      "FTP server for %1 seconds")
                           .arg(m_timeout.count()));

    CURLcode result = CURLE_OK;
    bool done = false;
    int left = 0;
    while (CURLMsg *message = Curl()->multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == transfer.handle()) {
            result = message->data.result;
            done = true;
        }
    }
    if (!done)
        return failure(QStringLiteral("The transfer ended without a result"));
    if (result == CURLE_OK)
        return FtpResult{};
    FtpResult failed = failure(transfer.describe(result));
    failed.refused = transfer.refused();
    failed.reply = transfer.replyCode();
    failed.replyText = transfer.lastReply();
    failed.transferred = transfer.moved();
    if (transfer.overLimit() || result == CURLE_FILESIZE_EXCEEDED)
        failed.error = QStringLiteral("The file on the server is larger than the limit of %1 "
                                      "bytes")
                           .arg(m_maxDownloadSize);
    if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
        failed.untrustedCertificate = true;
        failed.certificateFingerprint = certificateFingerprint(transfer.handle());
    }
    return failed;
}

} // namespace ftp
