// analyser-sim: the simulated analyser as a program, for trying Korvane
// without the device. Prints the device to use and serves until stopped.
#include "link/DevCommands.h"
#include "sim/AnalyserSim.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
void Usage()
{
    std::puts(
        "usage: analyser-sim [options]\n"
        "  --link PATH        also make PATH a symbolic link to the device\n"
        "  --name TEXT        device name (default Korvane)\n"
        "  --version TEXT     firmware version, 4 characters (default 2.20; 1.xx basic, 2.1x extended)\n"
        "  --number N         serial number (default 1001)\n"
        "  --features TEXT    feature text, up to 8 characters (default SAFETY)\n"
        "  --date YYYY/MM/DD  date code (default 2006/04/12)\n"
        "  --statistics       start in statistics mode\n"
        "  --io-data          start in I/O data mode\n"
        "  --trace-state N    trace state of the status answer (0..3, 255)\n"
        "  --frames N         hold N recorded trace frames\n"
        "  --record-rate N    frames recorded per second while tracing (default 6000)\n"
        "  --trigger-polls N  status answers that each trigger level waits (default 3)\n"
        "  --baud N           pace the line as a real one of N baud would (e.g. 115200)\n"
        "  --slaves N         a bus of single slaves at addresses 1..N in data exchange\n"
        "  --pairs N          a bus of A/B slave pairs at addresses 1..N\n"
        "  --faulty E:N:R     slave entry E (B slaves 33..63) fails every N-th poll in runs of R\n"
        "  --volts V          supply voltage of the bus (default 29.5)\n"
        "  --quiet            do not print each request");
}

const char* CommandName(const sim::Request& r)
{
    std::size_t n = 0;
    const SDevCommand* table = DevCommandTable(&n);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (table[i].nOpcode != r.opcode || table[i].eRequest == EDevRequest::None)
            continue;
        if (table[i].eRequest == EDevRequest::Mode && (r.payload.empty() || r.payload[0] != table[i].nMode))
            continue;
        return table[i].pszName;
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv)
{
    sim::Model model;
    // A bus of about 150 us a telegram, and triggers that take a moment.
    model.recording.framesPerSecond = 6000;
    model.recording.pollsPerLevel = 3;
    unsigned nBaud = 0;
    std::string link;
    bool bQuiet = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto next = [&]() -> std::string
        {
            if (i + 1 >= argc)
            {
                std::fprintf(stderr, "analyser-sim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link")
            link = next();
        else if (a == "--name")
            model.identity.name = next();
        else if (a == "--version")
            model.identity.version = next();
        else if (a == "--number")
            model.identity.number = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--features")
            model.identity.features = next();
        else if (a == "--date")
        {
            const std::string d = next();
            model.identity.year = d.substr(0, 4);
            model.identity.month = d.size() >= 7 ? d.substr(5, 2) : "";
            model.identity.day = d.size() >= 10 ? d.substr(8, 2) : "";
        }
        else if (a == "--statistics")
            model.statisticsRunning = true;
        else if (a == "--io-data")
            model.ioDataRunning = true;
        else if (a == "--trace-state")
            model.traceState = static_cast<uint8_t>(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--frames")
            model.traceFrames = sim::BusFrames(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--record-rate")
            model.recording.framesPerSecond = std::strtod(next().c_str(), nullptr);
        else if (a == "--trigger-polls")
            model.recording.pollsPerLevel = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--baud")
            nBaud = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--slaves" || a == "--pairs")
        {
            if (!model.bus)
                model.bus.emplace();
            const unsigned n =
                std::min(31u, static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10)));
            for (unsigned address = 1; address <= n; ++address)
                if (a == "--slaves")
                    model.bus->AddSingle(address);
                else
                    model.bus->AddPair(address);
        }
        else if (a == "--faulty")
        {
            unsigned e = 0, every = 0, run = 1;
            if (std::sscanf(next().c_str(), "%u:%u:%u", &e, &every, &run) < 2 || e >= 64)
            {
                std::fprintf(stderr, "analyser-sim: --faulty needs ENTRY:EVERY[:RUN]\n");
                return 2;
            }
            if (!model.bus)
                model.bus.emplace();
            model.bus->slaves[e].faultEvery = every;
            model.bus->slaves[e].runLength = run;
        }
        else if (a == "--volts")
        {
            if (!model.bus)
                model.bus.emplace();
            model.bus->supplyVolts = std::strtod(next().c_str(), nullptr);
        }
        else if (a == "--quiet")
            bQuiet = true;
        else
        {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    // The serving thread must not take the stop signals; this thread waits for them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    sim::AnalyserSim analyser;
    analyser.setModel(model);
    analyser.setLineSpeed(nBaud);
    if (!bQuiet)
        analyser.setRequestObserver(
            [](const sim::Request& r)
            {
                std::printf("request %02X %-30s %4zu bytes  answer %zu bytes\n", r.opcode, CommandName(r),
                            r.frame.size(), r.answer.size());
                std::fflush(stdout);
            });

    std::string device = analyser.path();
    if (!link.empty())
    {
        unlink(link.c_str());
        if (symlink(analyser.path().c_str(), link.c_str()) != 0)
        {
            std::perror("analyser-sim: --link");
            return 1;
        }
        device = link;
    }
    std::printf("Analyser simulator on %s\n"
                "Start Korvane against it (COM1 is the port of a fresh settings file):\n"
                "  KORVANE_COM1=%s korvane\n"
                "Stop with Ctrl+C.\n",
                analyser.path().c_str(), device.c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop, &sig);
    if (!link.empty())
        unlink(link.c_str());
    return 0;
}
