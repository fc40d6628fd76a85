#pragma once
// What the statistics logic asks of the windows and the application. The
// application registers one host for the life of its main window; with none
// registered every call does nothing, so the logic runs and is tested without
// any window. Each window-facing need of the logic becomes one virtual
// function here with a do-nothing default.
class IStatisticsHost
{
public:
    virtual ~IStatisticsHost() = default;
    // The combined Save As with an empty name (the user chooses where); true
    // only when the chosen file was written.
    virtual bool SaveDataAs() { return false; }
};

// The registered host, or one that does nothing.
IStatisticsHost& StatisticsHost();
// Registers pHost (nullptr unregisters); a host unregisters before it goes.
void SetStatisticsHost(IStatisticsHost* pHost);
