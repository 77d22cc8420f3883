// Windows: the lock folder below the user's own local application data, and
// the holder of a database file from the Restart Manager, which knows which
// processes have a file open.
#include "fblock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <windows.h>

#include <restartmanager.h>

#include <vector>

namespace fbsql {

void UseOwnLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty())
        return; // the engine's default stays
    const QString folder = QDir(local).filePath(QStringLiteral("ovraclient/firebird-lock"));
    if (QDir().mkpath(folder))
        qputenv("FIREBIRD_LOCK", QDir::toNativeSeparators(folder).toLocal8Bit());
}

bool FileHolder::server() const
{
    static const QStringList servers{QStringLiteral("firebird"), QStringLiteral("fbserver"),
                                     QStringLiteral("fb_smp_server"),
                                     QStringLiteral("fb_inet_server")};
    return servers.contains(program, Qt::CaseInsensitive);
}

namespace {

// The program's file name without ".exe"; empty when the process is gone or
// not this user's to ask.
QString programOf(DWORD pid)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    wchar_t path[MAX_PATH * 2];
    DWORD size = DWORD(std::size(path));
    QString name;
    if (::QueryFullProcessImageNameW(process, 0, path, &size))
        name = QFileInfo(QString::fromWCharArray(path, int(size))).completeBaseName();
    ::CloseHandle(process);
    return name;
}

} // namespace

FileHolder HolderOf(const QString &file)
{
    if (!QFileInfo::exists(file))
        return {};
    DWORD session = 0;
    wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS)
        return {};
    FileHolder holder;
    const std::wstring native =
        QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdWString();
    LPCWSTR files[] = {native.c_str()};
    if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        std::vector<RM_PROCESS_INFO> infos;
        DWORD result = ERROR_MORE_DATA;
        // The list may grow between the two calls.
        for (int tries = 0; tries < 3 && result == ERROR_MORE_DATA; ++tries) {
            infos.resize(needed);
            count = needed;
            result = ::RmGetList(session, &needed, &count, infos.data(), &reasons);
        }
        if (result == ERROR_SUCCESS && count > 0) {
            const RM_PROCESS_INFO &first = infos[0];
            holder.pid = first.Process.dwProcessId;
            holder.program = programOf(first.Process.dwProcessId);
            if (holder.program.isEmpty())
                holder.program = QString::fromWCharArray(first.strAppName);
        }
    }
    ::RmEndSession(session);
    return holder;
}

} // namespace fbsql
