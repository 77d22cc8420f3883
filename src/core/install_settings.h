#pragma once
// Settings of the installation: the FTP server and login, the database login,
// and the answers that guard emptying the database, the edit mode of the lists
// and the FTP folder of a scheme.
//
// One INI file, "ovraclient.ini" beside the program (for an installed program,
// the user's own copy of the installed template) unless the command line
// option "--settings FILE" or the environment variable OVRA_SETTINGS names
// another. The FTP and database passwords are kept in the desktop's credential
// store where there is one, else in the INI file (readable by its owner only).
// The guard answers are kept only as salted PBKDF2 hashes.

#include <QString>
#include <QStringList>

namespace ovra {

namespace install {

// Implicit: TLS from the first byte (an FTPS port, usually 990).
enum class TlsMode { Off, Try, Require, Implicit };

struct FtpSettings {
    QString host; // without the port
    int port = 21;
    QString user;
    QString password;
    TlsMode tls = TlsMode::Try;
    int timeoutSeconds = 30;
    QString caFile;          // PEM: the server's certificate or its authority; empty: the system's
    QString pinnedPublicKey; // "sha256//BASE64": trust the server showing exactly this key
    bool passive = true;     // no: active data connections (PORT/EPRT), for servers
                             // that refuse passive ones
    // yes: the server itself refuses to store over an existing file (proftpd
    // "AllowOverwrite off"), so an upload may go where it cannot ask whether
    // the name is free.
    bool refusesOverwrite = false;
    // A setting that cannot be used, in words that name it; empty when all
    // are usable. No exchange connects while it is set.
    QString error;
};

struct DatabaseLogin {
    QString user;
    QString role;
    QString password;
};

// The three guarded actions.
enum class PasswordKind { EmptyDatabase, Edit, Admin };

// The two secrets that log in somewhere.
enum class Secret { FtpPassword, DatabasePassword };

// --- Where the file is ---------------------------------------------------------

// Takes "--settings FILE" (or "--settings=FILE") from the program's arguments;
// without it, OVRA_SETTINGS; without that, folders::DefaultInstallSettingsFile.
void InitInstallSettings(const QStringList &arguments);
// Sets the file directly (tests, tools); an empty path goes back to the rules above.
void SetInstallSettingsPath(const QString &path);
QString InstallSettingsPath();

// --- Reading -------------------------------------------------------------------

FtpSettings ReadFtpSettings();
DatabaseLogin ReadDatabaseLogin();

// --- Guard answers --------------------------------------------------------------

// Whether `typed` is the answer for `kind`: exact, case-sensitive, nothing
// trimmed; an empty answer is always refused.
bool CheckPassword(PasswordKind kind, const QString &typed);
// The stored hash for `kind` ("pbkdf2-sha256$iterations$salt$hash"), or the
// built-in default's hash when the INI file has none.
QString StoredPasswordHash(PasswordKind kind);
// Whether the INI file sets no answer of its own for `kind`.
bool IsDefaultPassword(PasswordKind kind);
// Stores a new answer (as a fresh salted hash). Refuses an empty answer.
// False with the reason in `errorText` when refused or not written.
[[nodiscard]] bool SetPassword(PasswordKind kind, const QString &answer,
                               QString *errorText = nullptr);

// Hashing, for the above and the admin tool. A hash holds its own iteration
// count and salt, so stored hashes stay valid when the default count changes.
inline constexpr int kPbkdf2Iterations = 30000;
QString HashPassword(const QString &answer, int iterations = kPbkdf2Iterations);
// Constant-time comparison of the derived key; false for a malformed hash.
bool CheckPasswordHash(const QString &storedHash, const QString &typed);

// --- Secrets --------------------------------------------------------------------

// Stores the FTP or database password in the credential store when one answers,
// else in the INI file, which is then made readable by its owner only.
[[nodiscard]] bool StoreSecret(Secret secret, const QString &value, QString *errorText = nullptr);

// The credential store is used unless OVRA_NO_KEYCHAIN=1 is set or it is
// switched off here (tests must never touch the user's keyring).
void SetKeychainEnabled(bool enabled);
bool KeychainEnabled();

} // namespace install

} // namespace ovra
