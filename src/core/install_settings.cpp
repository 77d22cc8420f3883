/*
 * Resolves one INI file and layers it: the credential store is asked first for the two login
 * passwords, then the file, then the built-in defaults. The path is worked out anew on each read
 * or write, so InitInstallSettings or SetInstallSettingsPath must run before the first of them to
 * count. Reading FTP settings does not fail; it leaves a message in the result's error field,
 * which callers must look at. Guard answers go one way: SetPassword hashes them into the file, and
 * CheckPassword derives a key from the typed text and compares. The chosen path and the keychain
 * switch are process-wide state, held without a lock.
 */
#include "core/install_settings.h"

#include "core/program_folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <optional>

#include <qt6keychain/keychain.h>

namespace ovra {

namespace install {

namespace {

// Every default of the installation lives here. The guard answers of a fresh
// installation are "water" (empty database), "edit" (edit mode of the scheme
// and user lists) and "Admin@01" (FTP folder of a scheme); only their hashes
// are kept. Installations are expected to set their own with the admin tool.
struct Defaults {
    // Passes through splitHost like a stored host; with no port given, the port becomes 21.
    const char *ftpHost = "127.0.0.1";
    const char *ftpUser = "";
    const char *ftpPassword = "";
    // Parsed by readTlsMode like a stored value, so it must be one of the words accepted there.
    const char *ftpTls = "try";
    int ftpTimeoutSeconds = 30;
    const char *dbUser = "SYSDBA";
    const char *dbRole = "ADMIN";
    const char *dbPassword = "masterkey";
    // The two literals join into one string in the four-part form that HashPassword writes and
    // CheckPasswordHash splits at '$'.
    const char *emptyDatabaseHash = "pbkdf2-sha256$30000$WR17TC9z1GBm8IYN67TNDA==$"
                                    "JvZ/GnH1ZMuVn0dU0s/e5v/WMo0Fg2682BD8insbAvo=";
    const char *editHash = "pbkdf2-sha256$30000$Ls0zj7wSBDMqVDZTocB6cQ==$"
                           "ru7P0yU/3mdG7d5/wA++HII2IZ5v3BftfZFwns7+RnQ=";
    const char *adminHash = "pbkdf2-sha256$30000$6tzJGHTHT3hNkLrjB6BQAQ==$"
                            "kTpnGc6RvbrWC/A0LdjqbAQFlBhtFiADDMcItA1Om8I=";
};
const Defaults kDefaults;

constexpr char kHashScheme[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
// Equal to one SHA-256 output, so deriveKey needs a single block. CheckPasswordHash demands this
// length of a stored key, so changing it makes existing hashes fail.
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 2000000; // a check must stay a moment, not a hang
// The limit holds for each job, so every password read or write may wait this long.
constexpr int kKeychainTimeoutMs = 2000;
// Entries are filed under this name; with another one, passwords already stored would no longer be
// found.
constexpr char kKeychainService[] = "ovraclient";

// The static is built on first use, so it is ready whatever the order of static initialisation.
// Empty means that no path has been chosen.
QString &explicitPath()
{
    static QString path;
    return path;
}

// Only half of the decision: KeychainEnabled also looks at the environment.
bool &keychainSwitch()
{
    static bool enabled = true;
    return enabled;
}

// The part before the slash is the INI section: "passwords/edit" is the entry edit under
// [passwords]. Renaming a key would make existing files fall back to the default hash.
QString passwordKey(PasswordKind kind)
{
    switch (kind) {
    case PasswordKind::EmptyDatabase:
        return QStringLiteral("passwords/empty_database");
    case PasswordKind::Edit:
        return QStringLiteral("passwords/edit");
    case PasswordKind::Admin:
        return QStringLiteral("passwords/admin");
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new kind has no case.
    return {};
}

QString defaultHash(PasswordKind kind)
{
    switch (kind) {
    case PasswordKind::EmptyDatabase:
        return QString::fromLatin1(kDefaults.emptyDatabaseHash);
    case PasswordKind::Edit:
        return QString::fromLatin1(kDefaults.editHash);
    case PasswordKind::Admin:
        return QString::fromLatin1(kDefaults.adminHash);
    }
    return {};
}

// One string names both the INI entry and the credential store entry, so writing and reading meet
// under the same key.
QString secretKey(Secret secret)
{
    return secret == Secret::FtpPassword ? QStringLiteral("ftp/password")
                                         : QStringLiteral("database/password");
}

// PBKDF2 with HMAC-SHA256 (RFC 8018), written out so that the client does
// not load the network module (and what it loads) to check a password.
QByteArray deriveKey(const QString &answer, const QByteArray &salt, int iterations)
{
    // The answer is the HMAC key. reset() drops the message but keeps the key, so one object
    // serves all rounds.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, answer.toUtf8());
    QByteArray key;
    // Block numbers start at 1, as the standard asks. Each pass adds 32 bytes, so with a 32-byte
    // key the loop ends after the first.
    for (quint32 block = 1; key.size() < kKeyBytes; ++block) {
        // Big-endian whatever the machine: block 1 becomes the bytes 0, 0, 0, 1.
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Starts at 1 because the first HMAC is already in t: 30000 iterations mean 29999 passes
        // here, and a count of 1 means none.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    return key.left(kKeyBytes);
}

// Gathers the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how many bytes match. Only a difference in length returns early.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Strict decoding: by default Qt skips invalid characters, and a damaged hash would become other
// bytes. Empty text decodes to an empty array, not to nullopt, so callers check for that
// themselves.
std::optional<QByteArray> fromBase64(const QString &text)
{
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// Reading and writing the credential store. Its jobs run asynchronously; a
// local event loop waits a short moment, so a missing or locked keyring never
// hangs the program. Nothing read or written here is ever logged.
// `onSuccess` runs only while the caller still waits; a job that answers after
// the timeout finds nobody listening and deletes itself.
bool runJob(QKeychain::Job *job, const std::function<void(QKeychain::Job *)> &onSuccess = {})
{
    // The job deletes itself once finished, so it must come from new and must not be touched after
    // this function.
    job->setAutoDelete(true);
    // Without a keyring the job fails instead of letting the library store plain text, and the
    // caller turns to the INI file.
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    // The loop is the connection's context: when it is destroyed on return the connection goes
    // too, so a late answer cannot write to the captured locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        ok = done->error() == QKeychain::NoError;
        if (ok && onSuccess)
            onSuccess(done);
        loop.quit();
    });
    QTimer::singleShot(kKeychainTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The job may finish inside start(). quit() has no effect on a loop that is not yet running,
    // so entering it then would wait out the whole timeout. User input is held back meanwhile, but
    // timers and other events still run.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && ok;
}

bool keychainUsable()
{
    // The event loop in runJob needs an application object; before there is one, the store counts
    // as absent.
    return KeychainEnabled() && QCoreApplication::instance() != nullptr;
}

// nullopt covers every failure alike: store switched off, no such entry, error or timeout. An
// entry holding an empty string is a value and is returned.
std::optional<QString> keychainRead(const QString &key)
{
    if (!keychainUsable())
        return std::nullopt;
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeychainService));
    job->setKey(key);
    QString value;
    const bool ok = runJob(job, [&value](QKeychain::Job *done) {
        value = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
    });
    if (!ok)
        return std::nullopt;
    return value;
}

bool keychainWrite(const QString &key, const QString &value)
{
    if (!keychainUsable())
        return false;
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeychainService));
    job->setKey(key);
    job->setTextData(value);
    return runJob(job);
}

// The fallback serves only a missing key; an entry present but empty yields an empty string.
QString settingsText(const QSettings &ini, const QString &key, const char *fallback)
{
    return ini.value(key, QString::fromUtf8(fallback)).toString();
}

// Splits "host", "host:port" and "[v6]:port"; a bare IPv6 address keeps port 21.
void splitHost(const QString &text, FtpSettings &ftp)
{
    QString host = text.trimmed();
    QString port;
    // "[::1]:2121": the bracket closes at index 4, the port is the text from index 6, "2121", and
    // the host is the 3 characters from index 1, "::1". Without a closing bracket the text stays
    // whole.
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            if (host.mid(close + 1).startsWith(QLatin1Char(':')))
                port = host.mid(close + 2);
            host = host.mid(1, close - 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        // Exactly one colon marks a port. An IPv6 address has at least two, so it does not come
        // here.
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    ftp.host = host;
    // An empty port text fails the conversion and gives 21, as do 0, 65536 and anything that is
    // not a number.
    bool ok = false;
    const int number = port.toInt(&ok);
    ftp.port = ok && number > 0 && number < 65536 ? number : 21;
}

// A misspelt mode is an error, never quietly "try": "required" or "yes"
// would otherwise log in without TLS.
void readTlsMode(const QString &text, FtpSettings &ftp)
{
    // Blanks and case do not matter, so " Require" is accepted. On an unknown word only the error
    // is set and tls keeps its initial Try, so the error must be checked before tls is used.
    const QString mode = text.trimmed().toLower();
    if (mode == QLatin1String("off"))
        ftp.tls = TlsMode::Off;
    else if (mode == QLatin1String("try"))
        ftp.tls = TlsMode::Try;
    else if (mode == QLatin1String("require"))
        ftp.tls = TlsMode::Require;
    else if (mode == QLatin1String("implicit"))
        ftp.tls = TlsMode::Implicit;
    else
        ftp.error = QStringLiteral("The setting [ftp] tls is '%1'; it must be off, try, "
                                   "require or implicit")
                        .arg(text);
}

// A yes or no setting; anything else is an error that names it.
bool readSwitch(const QSettings &ini, const QString &key, bool fallback, FtpSettings &ftp)
{
    // The fallback is turned into its word, so a missing entry takes the same comparisons as a
    // written one.
    const QString text = settingsText(ini, key, fallback ? "yes" : "no");
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("no"))
        return false;
    // The first problem found is kept; a later one does not replace it.
    if (ftp.error.isEmpty())
        ftp.error = QStringLiteral("The setting [%1] is '%2'; it must be yes or no")
                        .arg(QString(key).replace(u'/', QStringLiteral("] ")), text);
    return fallback;
}

void readTrust(const QSettings &ini, FtpSettings &ftp)
{
    // Both fields are filled before the error test, so they hold the file's values even when the
    // TLS mode was already refused.
    ftp.caFile = settingsText(ini, QStringLiteral("ftp/cafile"), "").trimmed();
    ftp.pinnedPublicKey = settingsText(ini, QStringLiteral("ftp/pinnedpubkey"), "").trimmed();
    if (!ftp.error.isEmpty())
        return;
    if (!ftp.caFile.isEmpty() && !QFileInfo(ftp.caFile).isReadable())
        ftp.error = QStringLiteral("The setting [ftp] cafile names %1, which cannot be read")
                        .arg(ftp.caFile);
    else if (!ftp.pinnedPublicKey.isEmpty()
             && !ftp.pinnedPublicKey.startsWith(QLatin1String("sha256//")))
        ftp.error = QStringLiteral("The setting [ftp] pinnedpubkey must be of the form "
                                   "sha256//BASE64");
}

// The file will hold a secret: make sure it exists and only its owner reads it
// before anything is written into it. QSaveFile keeps these permissions when
// QSettings replaces the file.
bool restrictToOwner(const QString &path)
{
    QFile file(path);
    // Opening for writing empties a file, so this is done only when there is none yet.
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
    }
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool syncSettings(QSettings &ini, QString *errorText)
{
    // setValue changes only memory. Syncing here brings a write failure out while it can still be
    // reported; left to the destructor, it would go unnoticed.
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    if (errorText)
        *errorText = QStringLiteral("Could not write the settings file %1").arg(ini.fileName());
    return false;
}

} // namespace

void InitInstallSettings(const QStringList &arguments)
{
    const QLatin1String option("--settings");
    const QLatin1String optionWithValue("--settings=");
    // Argument 0 is the program itself. The first match wins, and "--settings" as the last
    // argument, with no file after it, is passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == option && i + 1 < arguments.size()) {
            SetInstallSettingsPath(arguments.at(i + 1));
            return;
        }
        if (arg.startsWith(optionWithValue)) {
            // "--settings=" with nothing behind it sets an empty path, which is the same as naming
            // none.
            SetInstallSettingsPath(arg.mid(optionWithValue.size()));
            return;
        }
    }
}

void SetInstallSettingsPath(const QString &path)
{
    explicitPath() = path;
}

QString InstallSettingsPath()
{
    if (!explicitPath().isEmpty())
        return explicitPath();
    const QString fromEnvironment = qEnvironmentVariable("OVRA_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // applicationDirPath needs an application object, so a call before it exists looks in the
    // current folder instead.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QDir::currentPath();
    // Asking for the path can touch the disk: where the program folder is not writable, this
    // creates the user's folder and copies the template on first use.
    return folders::DefaultInstallSettingsFile(dir);
}

FtpSettings ReadFtpSettings()
{
    const QSettings ini(InstallSettingsPath(), QSettings::IniFormat);
    FtpSettings ftp;
    splitHost(settingsText(ini, QStringLiteral("ftp/host"), kDefaults.ftpHost), ftp);
    ftp.user = settingsText(ini, QStringLiteral("ftp/user"), kDefaults.ftpUser);
    // The order decides which message is reported: TLS mode, then certificate file or pinned key,
    // then the two switches.
    readTlsMode(settingsText(ini, QStringLiteral("ftp/tls"), kDefaults.ftpTls), ftp);
    readTrust(ini, ftp);
    ftp.passive = readSwitch(ini, QStringLiteral("ftp/passive"), true, ftp);
    ftp.refusesOverwrite = readSwitch(ini, QStringLiteral("ftp/refusesoverwrite"), false, ftp);
    // A timeout that is missing, not a number, zero or negative becomes the default of 30 seconds.
    bool ok = false;
    const int timeout = ini.value(QStringLiteral("ftp/timeout")).toInt(&ok);
    ftp.timeoutSeconds = ok && timeout > 0 ? timeout : kDefaults.ftpTimeoutSeconds;
    // The store's answer wins over the file, even when it is empty. The file and then the default
    // are used only when the store gives no answer.
    const auto stored = keychainRead(secretKey(Secret::FtpPassword));
    ftp.password = stored
                       ? *stored
                       : settingsText(ini, secretKey(Secret::FtpPassword), kDefaults.ftpPassword);
    return ftp;
}

DatabaseLogin ReadDatabaseLogin()
{
    const QSettings ini(InstallSettingsPath(), QSettings::IniFormat);
    DatabaseLogin login;
    login.user = settingsText(ini, QStringLiteral("database/user"), kDefaults.dbUser);
    login.role = settingsText(ini, QStringLiteral("database/role"), kDefaults.dbRole);
    const auto stored = keychainRead(secretKey(Secret::DatabasePassword));
    login.password = stored ? *stored
                            : settingsText(ini, secretKey(Secret::DatabasePassword),
                                           kDefaults.dbPassword);
    return login;
}

QString StoredPasswordHash(PasswordKind kind)
{
    const QSettings ini(InstallSettingsPath(), QSettings::IniFormat);
    const QString stored = ini.value(passwordKey(kind)).toString();
    // An empty entry counts as unset, the same test as in IsDefaultPassword, so the two agree.
    return stored.isEmpty() ? defaultHash(kind) : stored;
}

// Looks only at whether an entry exists: once SetPassword has stored an answer this is false, even
// if it equals the default one.
bool IsDefaultPassword(PasswordKind kind)
{
    const QSettings ini(InstallSettingsPath(), QSettings::IniFormat);
    return ini.value(passwordKey(kind)).toString().isEmpty();
}

bool CheckPassword(PasswordKind kind, const QString &typed)
{
    return CheckPasswordHash(StoredPasswordHash(kind), typed);
}

bool SetPassword(PasswordKind kind, const QString &answer, QString *errorText)
{
    // CheckPasswordHash refuses empty input, so a hash of an empty answer could not be matched by
    // anything typed.
    if (answer.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("An empty password cannot be set.");
        return false;
    }
    QSettings ini(InstallSettingsPath(), QSettings::IniFormat);
    ini.setValue(passwordKey(kind), HashPassword(answer));
    return syncSettings(ini, errorText);
}

QString HashPassword(const QString &answer, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Drawn from the operating system's generator and filling the whole uninitialised array. A
    // fresh salt makes two hashes of the same answer differ.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = deriveKey(answer, salt, iterations);
    // '$' is not in the Base64 alphabet, so the parts can be split again without escaping.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kHashScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool CheckPasswordHash(const QString &storedHash, const QString &typed)
{
    if (typed.isEmpty())
        return false;
    const QStringList parts = storedHash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kHashScheme))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The count comes from an editable file, and it sets how long the check runs: 2000000 passes,
    // 2000001 is refused. HashPassword does not apply this limit, so a larger count there gives a
    // hash that is refused here.
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = fromBase64(parts.at(2));
    const auto expected = fromBase64(parts.at(3));
    if (!salt || !expected || salt->isEmpty() || expected->size() != kKeyBytes)
        return false;
    return constantTimeEqual(deriveKey(typed, *salt, iterations), *expected);
}

namespace {

// The same file, by its path as given or as the links resolve it.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a), y(b);
    // Comparing cleaned paths first also recognises a file that does not exist yet.
    if (QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath()))
        return true;
    // canonicalFilePath is empty for a missing file; without the two exists() tests, any two
    // missing files would count as the same.
    return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

} // namespace

bool StoreSecret(Secret secret, const QString &value, QString *errorText)
{
    const QString key = secretKey(secret);
    // Every new user of the desktop copies the template: a secret in it would
    // be everyone's, and a template only its owner may read gives them nothing.
    const QString templatePath = folders::InstalledSettingsTemplate();
    // Tested before the credential store is tried, so nothing has been stored anywhere when this
    // refuses.
    if (sameFile(InstallSettingsPath(), templatePath)) {
        if (errorText)
            *errorText = QStringLiteral("%1 is the settings template that every new user of "
                                        "this desktop copies; a password is not stored there. "
                                        "Run set-secret as each user of the desktop instead.")
                             .arg(templatePath);
        return false;
    }
    QSettings ini(InstallSettingsPath(), QSettings::IniFormat);
    // The store is written first and the file's copy removed only after that succeeded, so a
    // failure does not lose the old password.
    if (keychainWrite(key, value)) {
        // The store holds it now; no copy stays behind in the file.
        if (!ini.contains(key))
            return true;
        ini.remove(key);
        return syncSettings(ini, errorText);
    }
    // Must come before setValue and the sync, so that the password does not reach a file others
    // can read.
    if (!restrictToOwner(ini.fileName())) {
        if (errorText)
            *errorText =
                QStringLiteral("Could not protect the settings file %1").arg(ini.fileName());
        return false;
    }
    ini.setValue(key, value);
    if (!syncSettings(ini, errorText))
        return false;
    // Set again because the sync may have replaced the file; success is reported only if the
    // permissions hold on the file now in place.
    return restrictToOwner(ini.fileName());
}

void SetKeychainEnabled(bool enabled)
{
    keychainSwitch() = enabled;
}

bool KeychainEnabled()
{
    // Only the exact value "1" switches the store off; "0" or "yes" leave it on. The variable is
    // read on each call and can only switch off, not override SetKeychainEnabled(false).
    return keychainSwitch() && qEnvironmentVariable("OVRA_NO_KEYCHAIN") != QLatin1String("1");
}

} // namespace install

} // namespace ovra
