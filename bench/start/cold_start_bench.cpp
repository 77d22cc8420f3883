// Cold start of the client until its main window is shown and painted,
// against a plain Qt program that attaches to the same database file, runs
// the same start-up statements and builds a main window of the same widgets
// and texts, each a fresh process started the same way. Both attach with the
// login the client reads from its settings. Which runs first alternates.
#include "core/install_settings.h"
#include "db_fixture.h"
#include "first_paint.h"
#include "../timed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace ovra;

namespace {

struct Setup {
    QTemporaryDir dir;
    QString file;
    QByteArray bareInput; // the login, handed to the bare window on its standard input
};

// Seconds from starting the program until it reported its first paint.
double StartSeconds(const Setup &setup, const QString &program, const QStringList &args,
                    const QByteArray &input = {})
{
    QProcess p;
    p.setWorkingDirectory(setup.dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OVRA_NO_KEYCHAIN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    const long long t0 = startbench::MonotonicNs();
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return -1;
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.indexOf("painted ");
    if (at < 0)
        return -1;
    const long long t1 = out.mid(at + 8).trimmed().toLongLong();
    return (t1 - t0) / 1e9;
}

void ColdStart(benchmark::State &state, const Setup *setup)
{
    const QString bin = QCoreApplication::applicationDirPath();
    const QString client = bin + QStringLiteral("/bench_start_client");
    const QString bare = bin + QStringLiteral("/bench_start_bare");
    const QStringList clientArgs{QStringLiteral("--settings"),
                                 setup->dir.filePath(QStringLiteral("ovraclient.ini"))};
    double clientSeconds = 0, bareSeconds = 0;
    bool clientFirst = true;
    for (auto _ : state) {
        double c = 0, b = 0;
        if (clientFirst) {
            c = StartSeconds(*setup, client, clientArgs);
            b = StartSeconds(*setup, bare, {setup->file}, setup->bareInput);
        } else {
            b = StartSeconds(*setup, bare, {setup->file}, setup->bareInput);
            c = StartSeconds(*setup, client, clientArgs);
        }
        clientFirst = !clientFirst;
        if (c < 0 || b < 0) {
            state.SkipWithError("a program did not report its first paint");
            break;
        }
        clientSeconds += c;
        bareSeconds += b;
        state.SetIterationTime(c);
    }
    const double n = double(state.iterations());
    state.counters["client_ms"] = clientSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? clientSeconds / bareSeconds : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    setup.file = testdb::FreshCopy(setup.dir.path(), true);
    // The client finds its database through the settings file in its folder.
    QFile cfg(setup.dir.filePath(QStringLiteral("zivuvedura.cfg")));
    if (!cfg.open(QIODevice::WriteOnly)
        || cfg.write("DBFileName," + QDir::toNativeSeparators(setup.file).toUtf8() + "\r\n") < 0) {
        std::fprintf(stderr, "cannot write the settings file\n");
        return 1;
    }
    cfg.close();
    // The login as the client reads it from the same settings (no keychain,
    // as for the started programs).
    qputenv("OVRA_NO_KEYCHAIN", "1");
    install::InitInstallSettings({app.applicationFilePath(), QStringLiteral("--settings"),
                                  setup.dir.filePath(QStringLiteral("ovraclient.ini"))});
    const install::DatabaseLogin login = install::ReadDatabaseLogin();
    setup.bareInput = (login.user + QLatin1Char('\n') + login.role + QLatin1Char('\n')
                       + login.password + QLatin1Char('\n'))
                          .toUtf8();
    benchrun::Timed(benchmark::RegisterBenchmark("ColdStart/MainWindowPainted", ColdStart, &setup),
                    6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
