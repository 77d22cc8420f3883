// The system's calls of the programs against the real system: a terminal
// (a pseudo-terminal) on standard input, the process's umask, and the end
// signals raised at the process itself.
#include "platform/os/file_modes.h"
#include "platform/os/signals.h"
#include "platform/os/terminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Standard input is the other end of a pseudo-terminal while it lives.
class TerminalOnStdin {
public:
    TerminalOnStdin()
    {
        // The dup keeps the real standard input open under another number, because dup2 closes
        // whatever descriptor 0 held. The destructor puts it back from this copy before closing
        // it.
        m_saved = ::dup(STDIN_FILENO);
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) == 0)
            ::dup2(m_slave, STDIN_FILENO);
    }
    ~TerminalOnStdin()
    {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
        ::close(m_slave);
        ::close(m_master);
    }
    bool opened() const { return m_master >= 0; }
    // Reads the flag from the terminal's own descriptor, not from standard input. Both refer to
    // the same terminal, so a change made through descriptor 0 shows here.
    bool echoes() const
    {
        termios now{};
        ::tcgetattr(m_slave, &now);
        return (now.c_lflag & ECHO) != 0;
    }

private:
    int m_saved = -1;
    int m_master = -1;
    int m_slave = -1;
};

TEST(Terminal, EchoIsOffWhileASecretIsReadAndBackAfter)
{
    TerminalOnStdin terminal;
    ASSERT_TRUE(terminal.opened());
    EXPECT_TRUE(platform::StdinIsTerminal());
    // A terminal that did not echo to begin with would let the check inside the block pass without
    // proving anything.
    ASSERT_TRUE(terminal.echoes());
    {
        const platform::StdinEchoOff quiet;
        EXPECT_FALSE(terminal.echoes());
    }
    EXPECT_TRUE(terminal.echoes());
}

TEST(Terminal, AStdinThatIsNoTerminalIsLeftAlone)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    EXPECT_FALSE(platform::StdinIsTerminal());
    // Nothing to turn off, and nothing fails.
    std::make_unique<platform::StdinEchoOff>().reset();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(FileModes, ANewFileGetsWhatTheUmaskLeaves)
{
    using P = QFileDevice;
    // The expected rights are 0666 with the umask's bits cleared: 027 leaves 0640, which is read
    // and write for the owner and read for the group.
    const struct {
        mode_t umask;
        QFileDevice::Permissions rights;
    } cases[] = {
        {022, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther},
        {027, P::ReadOwner | P::WriteOwner | P::ReadGroup},
        {077, P::ReadOwner | P::WriteOwner},
        {000, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther
                  | P::WriteOther},
    };
    // umask can only be read by setting it, so this call sets a mask merely to learn the old one.
    // The mask belongs to the whole process and is put back after the loop for the tests that
    // follow.
    const mode_t before = ::umask(022);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.umask);
        ::umask(c.umask);
        EXPECT_EQ(platform::NewFileRights(), c.rights);
    }
    ::umask(before);
}

// Waits in the event loop until done or five seconds have passed.
bool waitFor(const bool &done)
{
    QElapsedTimer timer;
    timer.start();
    // The flag is taken by reference because the handler changes it while processEvents runs.
    // Without pending events that call returns at once, so the loop polls until the time is up.
    while (!done && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done;
}

TEST(EndSignals, EachReachesTheEventLoopAndAHeldOneWaitsForTheRelease)
{
    bool arrived = false;
    ASSERT_TRUE(platform::EndSignalsToEventLoop([&arrived] { arrived = true; }));
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        // Cleared for each signal, or the arrival of the one before would satisfy the wait.
        arrived = false;
        ASSERT_EQ(::raise(signo), 0);
        EXPECT_TRUE(waitFor(arrived));
    }

    platform::HoldEndSignals();
    arrived = false;
    ASSERT_EQ(::raise(SIGTERM), 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_FALSE(arrived);
    platform::ReleaseEndSignals();
    EXPECT_TRUE(waitFor(arrived));
}

} // namespace
