#pragma once
// A protocol host for tests whose calls go to plain function slots, so a test
// sets only the ones it watches; an empty slot behaves as the default host.
#include "protocol/ProtocolHost.h"

#include <functional>
#include <string>

struct STestProtocolHooks
{
    std::function<bool(const SFileDialogRequest& request, std::string& strPath)> FileDialog;
    std::function<void()> ShowProtocolWindow;
    std::function<void()> OnOfflineStatistics;
    std::function<bool()> SaveDataAs;
    std::function<void(const std::string& strPath)> OpenDocument;
    std::function<bool(SDeviceIdentity& identity)> ReadIdentity;
};

class CTestProtocolHost : public IProtocolHost
{
public:
    STestProtocolHooks hooks;

    bool FileDialog(const SFileDialogRequest& r, std::string& s) override
    {
        return hooks.FileDialog && hooks.FileDialog(r, s);
    }
    void ShowProtocolWindow() override
    {
        if (hooks.ShowProtocolWindow)
            hooks.ShowProtocolWindow();
    }
    void OnOfflineStatistics() override
    {
        if (hooks.OnOfflineStatistics)
            hooks.OnOfflineStatistics();
    }
    bool SaveDataAs() override { return hooks.SaveDataAs && hooks.SaveDataAs(); }
    void OpenDocument(const std::string& s) override
    {
        if (hooks.OpenDocument)
            hooks.OpenDocument(s);
    }
    bool ReadIdentity(SDeviceIdentity& id) override { return hooks.ReadIdentity && hooks.ReadIdentity(id); }
};

// The tests' one host, registered.
inline STestProtocolHooks& TestProtocolHooks()
{
    static CTestProtocolHost s_host;
    SetProtocolHost(&s_host);
    return s_host.hooks;
}

// Empties every slot and registers the tests' host.
inline void ResetTestProtocolHooks()
{
    TestProtocolHooks() = STestProtocolHooks{};
}
