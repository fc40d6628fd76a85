#pragma once
// What the I/O data logic asks of the windows and the application. The
// application registers one host for the life of its main window; with none
// registered every call does nothing, so the logic runs and is tested without
// any window. Each window-facing need of the logic becomes one virtual
// function here with a do-nothing default.
class IIoDataHost
{
public:
    virtual ~IIoDataHost() = default;
};

// The registered host, or one that does nothing.
IIoDataHost& IoDataHost();
// Registers pHost (nullptr unregisters); a host unregisters before it goes.
void SetIoDataHost(IIoDataHost* pHost);
