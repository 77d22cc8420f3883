#pragma once
// Starting other programs and opening documents. A program is always started
// from its file with an argument list; nothing is ever handed to a command
// interpreter.

#include <QString>
#include <QStringList>

namespace shell {

class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts `program` (a file path; a relative path is taken from the current
    // directory, never searched for on PATH) with `arguments`, each passed as one
    // argument, and returns at once. False when the program could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;

    // Opens a document with the desktop's default application for its type.
    // False when the desktop has none or it could not be asked to start.
    virtual bool openDocument(const QString &path) = 0;
};

// The real thing: QProcess::startDetached and QDesktopServices.
class DesktopLauncher : public Launcher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
    bool openDocument(const QString &path) override;
};

} // namespace shell

namespace shell {

// The name the operating system knows the person at this desktop by; empty
// when it cannot tell.
QString LoginName();

} // namespace shell
