#include "sim/AnalyserSim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace sim
{
namespace
{
using Clock = std::chrono::steady_clock;

// A frame that stops arriving for this long is dropped, as a device's
// receiver would after an inter-byte time-out.
constexpr auto PARTIAL_FRAME_IDLE = std::chrono::milliseconds(100);
constexpr std::size_t MAX_PAYLOAD = 4096;

void PutText(std::vector<uint8_t>& out, std::size_t at, const std::string& text, std::size_t width, char pad)
{
    for (std::size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : pad);
}

void PutU32(std::vector<uint8_t>& out, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> Sized(std::vector<uint8_t> v, std::size_t n)
{
    v.resize(n, 0);
    return v;
}

bool IsAck(uint8_t opcode)
{
    switch (opcode)
    {
    case op::WRITE_TRIGGER_CONDITIONS:
    case op::WRITE_RECORD_FILTER:
    case op::SET_MODE:
    case op::WRITE_SETTINGS_BLOCK:
    case op::WRITE_FILTER_TABLE_A:
    case op::WRITE_FILTER_TABLE_B:
    case op::WRITE_TRIGGER_TABLE_A:
    case op::WRITE_TRIGGER_TABLE_B:
    case op::WRITE_OUTPUT_TABLE_A:
    case op::WRITE_OUTPUT_TABLE_B:
        return true;
    default:
        return false;
    }
}

bool TraceActive(uint8_t state)
{
    return state <= 3;
}
} // namespace

std::vector<uint8_t> Model::identityPayload() const
{
    std::vector<uint8_t> p(44, 0);
    PutText(p, 0, identity.name, 16, ' ');
    PutText(p, 16, identity.year, 4, '\0');
    PutText(p, 20, identity.month, 2, '\0');
    PutText(p, 22, identity.day, 2, '\0');
    PutText(p, 24, identity.version, 4, '\0');
    PutU32(p, 28, identity.number);
    PutText(p, 32, identity.features, 8, '\0');
    return p;
}

uint32_t Model::recordedCount() const
{
    return recordedFrames.value_or(static_cast<uint32_t>(traceFrames.size()));
}

std::vector<uint8_t> Model::statusPayload() const
{
    std::vector<uint8_t> p(12, 0);
    p[0] = statisticsRunning ? 1 : 0;
    p[3] = ioDataRunning ? 1 : 0;
    p[4] = reportedTraceState.value_or(traceState);
    PutU32(p, 6, recordedCount());
    return p;
}

std::vector<std::array<uint8_t, 4>> BusFrames(std::size_t n)
{
    std::vector<std::array<uint8_t, 4>> frames(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned address = 1 + i % 6;
        frames[i] = {static_cast<uint8_t>(0x80 | address << 1),
                     static_cast<uint8_t>((i & 0x0F) << 4 | (i >> 4 & 0x0F)), 20, 30};
    }
    return frames;
}

namespace
{
// The next waiting state after trace state `from` (0 before the first), or
// TRACE_RUNNING when no enabled level is left.
uint8_t NextWaitState(uint8_t levels, uint8_t from)
{
    for (uint8_t n = static_cast<uint8_t>(from + 1); n <= 3; ++n)
        if (levels & (1u << (n - 1)))
            return n;
    return TRACE_RUNNING;
}
} // namespace

void Model::startRecording()
{
    statisticsRunning = ioDataRunning = false;
    recordedFrames.reset();
    traceFrames.clear();
    recordingActive = true;
    pollsInState = 0;
    tracingPolls = 0;
    traceState = NextWaitState(triggerLevels, 0);
    tracingSince = std::chrono::steady_clock::now();
}

void Model::advanceRecording()
{
    if (!recordingActive)
        return;
    while (traceState >= 1 && traceState <= 3 && pollsInState >= recording.pollsPerLevel)
    {
        traceState = NextWaitState(triggerLevels, traceState);
        pollsInState = 0;
        tracingSince = std::chrono::steady_clock::now();
    }
    if (traceState != TRACE_RUNNING)
    {
        ++pollsInState;
        return;
    }
    ++tracingPolls;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tracingSince).count();
    const double target =
        static_cast<double>(recording.framesPerPoll) * tracingPolls + recording.framesPerSecond * seconds;
    const std::size_t n = static_cast<std::size_t>(std::min<double>(target, recording.limit));
    if (n > traceFrames.size())
    {
        const std::size_t from = traceFrames.size();
        if (recording.words.empty())
        {
            const auto words = BusFrames(n);
            traceFrames.insert(traceFrames.end(), words.begin() + static_cast<long>(from), words.end());
        }
        else
            for (std::size_t i = from; i < n; ++i)
                traceFrames.push_back(recording.words[i % recording.words.size()]);
    }
    if (traceFrames.size() >= recording.limit)
    {
        traceState = TRACE_IDLE;
        recordingActive = false;
    }
}

std::vector<uint8_t> Model::DefaultSettingsBlock()
{
    std::vector<uint8_t> p(256, 0);
    p[1] = 2; // format version
    return p;
}

std::optional<std::size_t> AnalyserSim::AnswerPayloadLength(const Request& request)
{
    if (IsAck(request.opcode))
        return 1;
    switch (request.opcode)
    {
    case op::READ_SLAVE_CONFIG:
        return 190;
    case op::READ_STATISTICS:
        return 523;
    case op::READ_DIGITAL_DATA:
        return 63;
    case op::GET_STATUS:
        return 12;
    case op::GET_IDENTITY:
        return 44;
    case op::READ_FRAMES:
        return 4u * (request.payload.size() >= 5 ? request.payload[4] : 0u) + 1u;
    case op::READ_TRIGGER_CONDITIONS:
        return 122;
    case op::READ_RECORD_FILTER:
        return 18;
    case op::READ_ANALOG_DATA:
        return 287;
    case op::READ_SETTINGS_BLOCK:
        return 252;
    case op::READ_STATISTICS_EXT:
        return 1027;
    case op::READ_CONSECUTIVE_ERRORS:
        return 756;
    case op::READ_SAFETY_DATA:
        return 32;
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> AnalyserSim::DefaultAnswer(const Request& request, Model& m)
{
    const auto len = AnswerPayloadLength(request);
    if (!len)
        return std::nullopt; // unknown to the analyser: it stays silent
    const std::vector<uint8_t>& in = request.payload;
    switch (request.opcode)
    {
    case op::GET_STATUS:
        m.advanceRecording();
        return m.statusPayload();
    case op::GET_IDENTITY:
        return m.identityPayload();
    case op::READ_FRAMES:
    {
        std::vector<uint8_t> p(*len, 0);
        if (in.size() < 5)
            return p;
        const uint32_t start = in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
        const uint8_t count = in[4];
        p[0] = count;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint64_t k = static_cast<uint64_t>(start) + i;
            if (k < m.traceFrames.size())
                std::memcpy(&p[1 + 4 * i], m.traceFrames[k].data(), 4);
        }
        return p;
    }
    case op::SET_MODE:
    {
        const uint8_t mode = in.empty() ? 0 : in[0];
        m.lastMode = mode;
        switch (mode)
        {
        case MODE_TRACE:
            if (!m.recording.refuseStart)
                m.startRecording();
            break;
        case MODE_STATISTICS:
        case MODE_IO_DATA:
        case MODE_STOP:
            // A stop keeps what was recorded.
            m.statisticsRunning = mode == MODE_STATISTICS;
            m.ioDataRunning = mode == MODE_IO_DATA;
            m.recordingActive = false;
            if (TraceActive(m.traceState))
                m.traceState = TRACE_IDLE;
            break;
        default:
            break;
        }
        return std::vector<uint8_t>{m.ackByte};
    }
    case op::WRITE_TRIGGER_CONDITIONS:
        m.oldTrigger = Sized(in, 122);
        m.triggerLevels = 0x07;
        return std::vector<uint8_t>{m.ackByte};
    case op::WRITE_RECORD_FILTER:
        m.oldRecordFilter = Sized(in, 18);
        return std::vector<uint8_t>{m.ackByte};
    case op::WRITE_SETTINGS_BLOCK:
        m.settingsBlock = Sized(in, 256);
        m.triggerLevels = m.settingsBlock[171] & 0x07;
        return std::vector<uint8_t>{m.ackByte};
    case op::READ_TRIGGER_CONDITIONS:
        return Sized(m.oldTrigger, 122);
    case op::READ_RECORD_FILTER:
        return Sized(m.oldRecordFilter, 18);
    case op::READ_SETTINGS_BLOCK:
    {
        std::vector<uint8_t> p = Sized(m.settingsBlock, 256);
        PutU32(p, 163, m.frameLimit);
        p.resize(*len);
        return p;
    }
    default:
        break;
    }
    if (IsAck(request.opcode))
    {
        m.tables[request.opcode] = in;
        return std::vector<uint8_t>{m.ackByte};
    }
    if (m.bus)
    {
        BusModel& bus = *m.bus;
        switch (request.opcode)
        {
        case op::READ_SLAVE_CONFIG:
        case op::READ_DIGITAL_DATA:
        case op::READ_ANALOG_DATA:
        case op::READ_SAFETY_DATA:
        case op::READ_STATISTICS:
        case op::READ_STATISTICS_EXT:
        case op::READ_CONSECUTIVE_ERRORS:
            if (bus.realTime)
                bus.CatchUp();
            break;
        default:
            break;
        }
        switch (request.opcode)
        {
        case op::READ_SLAVE_CONFIG:
            return bus.ConfigPayload();
        case op::READ_DIGITAL_DATA:
            return bus.DigitalPayload();
        case op::READ_ANALOG_DATA:
            return bus.AnalogPayload();
        case op::READ_SAFETY_DATA:
            return bus.SafetyPayload();
        case op::READ_STATISTICS:
            return bus.StatisticsPayload(false);
        case op::READ_STATISTICS_EXT:
            return bus.StatisticsPayload(true);
        case op::READ_CONSECUTIVE_ERRORS:
            return bus.ConsecutivePayload();
        default:
            break;
        }
    }
    auto it = m.payloads.find(request.opcode);
    return Sized(it == m.payloads.end() ? std::vector<uint8_t>{} : it->second, *len);
}

uint8_t AnalyserSim::Checksum(const uint8_t* p, std::size_t n)
{
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

std::vector<uint8_t> AnalyserSim::MakeFrame(uint8_t opcode, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f;
    f.reserve(payload.size() + 4);
    f.push_back(opcode);
    f.push_back(static_cast<uint8_t>(payload.size()));
    f.push_back(static_cast<uint8_t>(payload.size() >> 8));
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(Checksum(f.data(), f.size()));
    return f;
}

AnalyserSim::AnalyserSim()
{
    if (pipe2(m_afdWake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("analyser simulator: no pipe");
    openLine();
}

void AnalyserSim::openLine()
{
    m_fdMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fdMaster < 0 || grantpt(m_fdMaster) != 0 || unlockpt(m_fdMaster) != 0)
        throw std::runtime_error("analyser simulator: no pseudo-terminal");
    char name[128];
    if (ptsname_r(m_fdMaster, name, sizeof name) != 0)
        throw std::runtime_error("analyser simulator: no pseudo-terminal name");
    m_strPath = name;
    m_fdSlaveHold = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fdSlaveHold >= 0)
    {
        // Raw from the start, so nothing is echoed before the program opens it.
        termios tio{};
        if (tcgetattr(m_fdSlaveHold, &tio) == 0)
        {
            cfmakeraw(&tio);
            tcsetattr(m_fdSlaveHold, TCSANOW, &tio);
        }
    }
    fcntl(m_fdMaster, F_SETFL, fcntl(m_fdMaster, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { serve(); });
}

void AnalyserSim::linkAt(const std::string& strLink)
{
    m_strLink = strLink;
    unlink(strLink.c_str());
    if (symlink(m_strPath.c_str(), strLink.c_str()) != 0)
        throw std::runtime_error("analyser simulator: no link " + strLink);
}

void AnalyserSim::startAgain()
{
    if (m_fdMaster >= 0)
        return;
    // The stop's wake-up must not end the new line's serving at once.
    char buf[16];
    while (read(m_afdWake[0], buf, sizeof buf) > 0)
    {
    }
    openLine();
    if (!m_strLink.empty())
        linkAt(m_strLink);
}

AnalyserSim::~AnalyserSim()
{
    stopThread();
    if (!m_strLink.empty())
        unlink(m_strLink.c_str());
    if (m_fdMaster >= 0)
        close(m_fdMaster);
    if (m_fdSlaveHold >= 0)
        close(m_fdSlaveHold);
    for (int fd : m_afdWake)
        if (fd >= 0)
            close(fd);
}

void AnalyserSim::stopThread()
{
    if (!m_thread.joinable())
        return;
    const char c = 'x';
    (void)!write(m_afdWake[1], &c, 1);
    m_thread.join();
}

void AnalyserSim::hangUp()
{
    stopThread();
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_fdMaster >= 0)
        close(m_fdMaster);
    if (m_fdSlaveHold >= 0)
        close(m_fdSlaveHold);
    m_fdMaster = m_fdSlaveHold = -1;
    // A stopped analyser's device is gone.
    if (!m_strLink.empty())
        unlink(m_strLink.c_str());
}

bool AnalyserSim::sleepInterruptible(std::chrono::milliseconds d)
{
    pollfd p{m_afdWake[0], POLLIN, 0};
    return poll(&p, 1, static_cast<int>(d.count())) == 0;
}

bool AnalyserSim::sleepUntil(std::chrono::steady_clock::time_point t)
{
    const auto left = t - Clock::now();
    if (left <= Clock::duration::zero())
        return true;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd p{m_afdWake[0], POLLIN, 0};
    return ppoll(&p, 1, &ts, nullptr) == 0;
}

void AnalyserSim::setLineSpeed(unsigned nBaud)
{
    m_nLineBaud = nBaud;
}

std::chrono::steady_clock::duration AnalyserSim::wireTime(std::size_t nBytes) const
{
    const unsigned baud = m_nLineBaud;
    if (baud == 0)
        return Clock::duration::zero();
    // 8n1: a start bit, eight data bits and a stop bit.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 * nBytes / baud));
}

bool AnalyserSim::writeAll(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // At line speed each piece goes out when a real line would have
    // delivered its last byte.
    constexpr std::size_t PIECE = 32;
    const bool bPaced = m_nLineBaud != 0;
    const auto start = Clock::now();
    std::size_t done = 0;
    while (done < bytes.size() && m_fdMaster >= 0)
    {
        std::size_t count = bytes.size() - done;
        if (bPaced)
        {
            count = std::min(count, PIECE);
            if (!sleepUntil(start + wireTime(done + count)))
                return false;
        }
        ssize_t n = write(m_fdMaster, bytes.data() + done, count);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        pollfd p[2] = {{m_fdMaster, POLLOUT, 0}, {m_afdWake[0], POLLIN, 0}};
        if (poll(p, 2, 1000) <= 0 || p[1].revents)
            return false;
    }
    return done == bytes.size();
}

void AnalyserSim::sendRaw(const std::vector<uint8_t>& bytes)
{
    writeAll(bytes);
}

void AnalyserSim::serve()
{
    std::vector<uint8_t> rx;
    auto lastByte = Clock::now();
    uint8_t buf[4096];
    for (;;)
    {
        pollfd p[2] = {{m_fdMaster, POLLIN, 0}, {m_afdWake[0], POLLIN, 0}};
        const int timeout = rx.empty() ? -1 : 20;
        const int r = poll(p, 2, timeout);
        if (r < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (p[0].revents & POLLIN)
        {
            ssize_t n;
            while ((n = read(m_fdMaster, buf, sizeof buf)) > 0)
            {
                rx.insert(rx.end(), buf, buf + n);
                lastByte = Clock::now();
            }
        }
        else if (p[0].revents & (POLLHUP | POLLERR))
        {
            // No one holds the line; wait for the program to open it again.
            if (!sleepInterruptible(std::chrono::milliseconds(20)))
                return;
        }
        // Take every complete frame; skip bytes that cannot start one.
        while (rx.size() >= 3)
        {
            const std::size_t len = rx[1] | rx[2] << 8;
            if (len > MAX_PAYLOAD)
            {
                rx.erase(rx.begin());
                continue;
            }
            if (rx.size() < len + 4)
                break;
            std::vector<uint8_t> frame(rx.begin(), rx.begin() + static_cast<long>(len + 4));
            rx.erase(rx.begin(), rx.begin() + static_cast<long>(len + 4));
            handleFrame(std::move(frame));
            if (m_fdMaster < 0)
                return;
        }
        if (!rx.empty() && Clock::now() - lastByte > PARTIAL_FRAME_IDLE)
            rx.clear();
    }
}

void AnalyserSim::handleFrame(std::vector<uint8_t> frame)
{
    Request req;
    req.opcode = frame[0];
    req.payload.assign(frame.begin() + 3, frame.end() - 1);
    req.checksumOk = frame.back() == Checksum(frame.data(), frame.size() - 1);
    req.frame = std::move(frame);

    std::optional<std::vector<uint8_t>> answer;
    std::chrono::milliseconds delay{0};
    std::size_t index;
    std::size_t nGeneration;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        index = m_log.size();
        nGeneration = m_nLogGeneration;
        m_log.push_back(req);
        m_cv.notify_all();
        if (req.checksumOk)
        {
            auto hook = m_hooks.find(req.opcode);
            std::optional<std::vector<uint8_t>> payload =
                hook != m_hooks.end() ? hook->second(req, m_model) : DefaultAnswer(req, m_model);
            if (payload)
            {
                const bool bTraceStart =
                    req.opcode == op::SET_MODE && !req.payload.empty() && req.payload[0] == MODE_TRACE;
                const bool bRefused =
                    m_model.refused.count(req.opcode) != 0 || (bTraceStart && m_model.recording.refuseStart);
                answer = MakeFrame(bRefused ? 0 : req.opcode, *payload);
            }
            for (FaultRule& rule : m_faults)
            {
                if (!answer || rule.count == 0 || (rule.opcode >= 0 && rule.opcode != req.opcode))
                    continue;
                if (rule.count > 0)
                    --rule.count;
                switch (rule.fault)
                {
                case Fault::Silence:
                    answer.reset();
                    break;
                case Fault::ShortByOne:
                    answer->pop_back();
                    break;
                case Fault::BadChecksum:
                    answer->back() = static_cast<uint8_t>(~answer->back());
                    break;
                case Fault::WrongOpcode:
                    (*answer)[0] ^= 0x01;
                    answer->back() = Checksum(answer->data(), answer->size() - 1);
                    break;
                case Fault::Slow:
                    delay += rule.delay;
                    break;
                }
            }
        }
        // Logged before it goes out: whoever has read the answer finds it here.
        if (answer)
        {
            m_log[index].answered = true;
            m_log[index].answer = *answer;
        }
    }
    // At line speed the request itself took its time to arrive.
    const auto wait = answer ? wireTime(req.frame.size()) + delay : Clock::duration::zero();
    bool bSent = !answer || wait == Clock::duration::zero() || sleepUntil(Clock::now() + wait);
    bSent = bSent && answer && writeAll(*answer);
    std::function<void(const Request&)> observer;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const bool bSameLog = nGeneration == m_nLogGeneration;
        if (bSameLog && index < m_log.size())
        {
            if (!bSent)
            {
                m_log[index].answered = false;
                m_log[index].answer.clear();
            }
            req = m_log[index];
        }
        if (bSameLog)
            ++m_nHandled;
        observer = m_observer;
        m_cv.notify_all();
    }
    if (observer)
        observer(req);
}

Model AnalyserSim::model() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_model;
}

void AnalyserSim::setModel(const Model& model)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_model = model;
}

void AnalyserSim::setIdentity(const Identity& identity)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_model.identity = identity;
}

void AnalyserSim::setTraceFrames(std::vector<std::array<uint8_t, 4>> frames)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_model.traceFrames = std::move(frames);
}

void AnalyserSim::setPayload(uint8_t opcode, std::vector<uint8_t> payload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_model.payloads[opcode] = std::move(payload);
}

void AnalyserSim::setRefused(uint8_t opcode, bool bRefused)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (bRefused)
        m_model.refused.insert(opcode);
    else
        m_model.refused.erase(opcode);
}

void AnalyserSim::setAnswerHook(uint8_t opcode, AnswerHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (hook)
        m_hooks[opcode] = std::move(hook);
    else
        m_hooks.erase(opcode);
}

void AnalyserSim::injectFault(Fault fault, int count, int opcode, std::chrono::milliseconds delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_faults.push_back({fault, count, opcode, delay});
}

void AnalyserSim::clearFaults()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_faults.clear();
}

std::vector<Request> AnalyserSim::requests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_log;
}

std::size_t AnalyserSim::requestCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_log.size();
}

std::size_t AnalyserSim::answerCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const Request& r : m_log)
        n += r.answered ? 1 : 0;
    return n;
}

void AnalyserSim::clearLog()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_log.clear();
    m_nHandled = 0;
    ++m_nLogGeneration;
}

bool AnalyserSim::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [&] { return m_log.size() >= n; });
}

bool AnalyserSim::waitForHandled(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [&] { return m_nHandled >= n; });
}

void AnalyserSim::setRequestObserver(std::function<void(const Request&)> observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_observer = std::move(observer);
}
} // namespace sim
