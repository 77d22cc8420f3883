// The Windows forms of the system's calls against the real system (Wine in
// the cross build): the console's echo, its control events reaching the
// program, and the Restart Manager naming who holds a database file.
#include "platform/fbsql/fblock.h"
#include "platform/os/signals.h"
#include "platform/os/terminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <windows.h>

namespace {

// A console of its own, so that control events can be raised at the process
// (under CTest it has none it could raise them on).
bool haveConsole()
{
    static const bool have = [] {
        ::FreeConsole();
        return ::AllocConsole() != 0;
    }();
    return have;
}

bool underWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool waitFor(const std::atomic<bool> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done;
}

TEST(Terminal, EchoIsOffOnTheConsoleWhileASecretIsReadAndBackAfter)
{
    ASSERT_TRUE(haveConsole());
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    DWORD mode = 0;
    ::GetConsoleMode(input, &mode);
    ::SetConsoleMode(input, mode | ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT);
    EXPECT_TRUE(platform::StdinIsTerminal());
    {
        const platform::StdinEchoOff quiet;
        ::GetConsoleMode(input, &mode);
        EXPECT_EQ(mode & ENABLE_ECHO_INPUT, 0u);
    }
    ::GetConsoleMode(input, &mode);
    EXPECT_NE(mode & ENABLE_ECHO_INPUT, 0u);
    ::SetStdHandle(STD_INPUT_HANDLE, saved);
    ::CloseHandle(input);
}

TEST(Terminal, AnInputThatIsNoConsoleIsLeftAlone)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, readEnd);
    EXPECT_FALSE(platform::StdinIsTerminal());
    std::make_unique<platform::StdinEchoOff>().reset();
    ::SetStdHandle(STD_INPUT_HANDLE, saved);
    ::CloseHandle(readEnd);
    ::CloseHandle(writeEnd);
}

// Ctrl+C and Ctrl+Break reach the event loop; one held back waits for the release.
TEST(EndSignals, ConsoleEventsReachTheEventLoopAndAHeldOneWaitsForTheRelease)
{
    ASSERT_TRUE(haveConsole());
    std::atomic<bool> arrived{false};
    ASSERT_TRUE(platform::EndSignalsToEventLoop([&arrived] { arrived = true; }));
    for (DWORD event : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT)}) {
        SCOPED_TRACE(event);
        arrived = false;
        const bool raised = ::GenerateConsoleCtrlEvent(event, 0);
        if (!raised && event == CTRL_BREAK_EVENT && underWine())
            continue; // Wine raises Ctrl+Break at a process group only
        ASSERT_TRUE(raised);
        EXPECT_TRUE(waitFor(arrived));
    }
    arrived = false;
    platform::HoldEndSignals();
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_FALSE(waitFor(arrived, 700));
    platform::ReleaseEndSignals();
    EXPECT_TRUE(waitFor(arrived));
}

std::atomic<int> g_stoppedBy{0};

// ovractl's kind of handler: called with the POSIX number of the event.
TEST(EndSignals, AHandlerIsCalledWithTheSignalTheEventStandsFor)
{
    ASSERT_TRUE(haveConsole());
    platform::HandleEndSignals([](int signo) { g_stoppedBy = signo; });
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    QElapsedTimer timer;
    timer.start();
    while (g_stoppedBy == 0 && timer.elapsed() < 5000)
        ::Sleep(20);
    EXPECT_EQ(g_stoppedBy, SIGINT);
}

// A file that a program holds open is named by the program that holds it.
TEST(FileHolder, TheProgramThatHoldsAFileIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("held.fdb"));
    QFile held(path);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.write("x");
    held.flush();
    const fbsql::FileHolder holder = fbsql::HolderOf(path);
    if (!holder.held() && underWine())
        GTEST_SKIP() << "Wine's Restart Manager names no process (RmGetList is a stub there)";
    EXPECT_EQ(holder.pid, qint64(::GetCurrentProcessId()));
    EXPECT_EQ(holder.program,
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    held.close();
    EXPECT_FALSE(fbsql::HolderOf(path).held());
}

} // namespace
