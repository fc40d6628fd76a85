// The processor time the program takes while its statistics window polls a
// bus of 31 slaves: the program starts as a user starts it (main window,
// automatic connect, the window the analyser's state asks for) against the
// simulated analyser, which runs as its own process on a line paced like
// 115200 baud, so that only the program's own time is counted. The figure
// is user plus system time of the process over the measured wall time, in
// percent of one core; the measurement starts once the statistics window
// shows and lasts the benchmark's argument in seconds.
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/ProgramPath.h"
#include "platform/Profile.h"
#include "statistics/ui/StatisticsSheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr unsigned ID_ONLINE_STATISTICS = 22780;

double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The simulated analyser as a child process.
class SimProcess
{
  public:
    explicit SimProcess(const std::string& strLink)
    {
        const std::string strExe = KORVANE_BIN_DIR "/analyser-sim";
        std::vector<std::string> args = {strExe,        "--link",  strLink,  "--slaves", "31", "--statistics",
                                         "--faulty",    "7:50:1", "--baud", "115200", "--quiet"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, strExe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        for (int i = 0; i < 200 && m_pid > 0 && !QFile::exists(QString::fromStdString(strLink)); ++i)
            usleep(10000);
    }
    ~SimProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return m_pid > 0; }

  private:
    pid_t m_pid = -1;
};

void BM_StatisticsWindowOnA31SlaveBus(benchmark::State& state)
{
    const int nSeconds = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
        qputenv("KORVANE_MESSAGES", "stderr");
        pf::Profile::SetRegistryKey("Korvane", "Korvane");
        QFile::link(KORVANE_BIN_DIR "/ressourcen.so", dir.path() + "/ressourcen.so");
        SetProgramFolderForTests(dir.path().toStdString());
        const std::string strLink = (dir.path() + "/com1").toStdString();
        SimProcess sim(strLink);
        if (!sim.Running())
        {
            state.SkipWithError("the simulated analyser did not start");
            return;
        }
        setenv("KORVANE_COM1", strLink.c_str(), 1);

        ResetMainTimerForTests();
        auto app = std::make_unique<CKorvaneApp>();
        if (!app->InitInstance())
        {
            state.SkipWithError("the program did not start");
            return;
        }
        CMainFrame* f = app->GetMainFrame();

        double dCpu0 = 0, dCpu1 = 0;
        qint64 nWallMs = 0;
        uint64_t nRequests0 = 0;
        bool bMeasured = false;
        QElapsedTimer wall;
        QTimer watch;
        QElapsedTimer sinceStart;
        sinceStart.start();
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             auto* pSheet = dynamic_cast<CStatisticsSheet*>(QApplication::activeModalWidget());
                             if (!pSheet)
                             {
                                 // No window from the start-up: open it as the user would.
                                 if (!wall.isValid() && sinceStart.elapsed() > 20000 && f->m_bConnected &&
                                     !QApplication::activeModalWidget())
                                     f->DispatchCommand(ID_ONLINE_STATISTICS);
                                 return;
                             }
                             if (!wall.isValid())
                             {
                                 wall.start();
                                 dCpu0 = ProcessCpuSeconds();
                                 nRequests0 = f->m_anOldMReq[1];
                             }
                             else if (wall.elapsed() >= nSeconds * 1000)
                             {
                                 dCpu1 = ProcessCpuSeconds();
                                 nWallMs = wall.elapsed();
                                 bMeasured = true;
                                 watch.stop();
                                 pSheet->EndDialog(2);
                             }
                         });
        watch.start(100);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QApplication::exit(1); });
        giveUp.start((nSeconds + 90) * 1000);
        while (!bMeasured && giveUp.isActive())
            QApplication::processEvents(QEventLoop::AllEvents, 50);

        if (!bMeasured)
            state.SkipWithError("the statistics window did not run");
        else
        {
            state.counters["cpu_percent_of_one_core"] = 100.0 * (dCpu1 - dCpu0) / (double(nWallMs) / 1000.0);
            state.counters["seconds"] = double(nWallMs) / 1000.0;
            state.counters["requests_to_slave_1"] = double(f->m_anOldMReq[1] - nRequests0);
        }
        f->m_TestProtocol.m_bStatisticsSaved = 1;
        f->m_bTraceUnsaved = 0;
        f->close();
        app->ExitInstance();
        app.reset();
        SetProgramFolderForTests("");
        unsetenv("KORVANE_COM1");
    }
}
BENCHMARK(BM_StatisticsWindowOnA31SlaveBus)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
