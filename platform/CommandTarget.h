#pragma once
// Command routing by command id: menus, accelerators and toolbar buttons send
// a command id; it goes to the active view, its document, the main frame and
// the application, the first one with a handler takes it. A command without
// any handler on that route is disabled.
#include <functional>
#include <string>
#include <unordered_map>

namespace pf
{
// What an update handler may change of a menu item or button.
class CmdUI
{
public:
    explicit CmdUI(unsigned nId) : m_nId(nId) {}
    unsigned GetId() const { return m_nId; }
    void Enable(bool bOn = true) { m_bEnabled = bOn; }
    void SetCheck(bool bOn = true) { m_bChecked = bOn; }
    void SetText(const std::string& text)
    {
        m_strText = text;
        m_bTextSet = true;
    }
    bool m_bEnabled = true;
    bool m_bChecked = false;
    bool m_bTextSet = false;
    std::string m_strText;

private:
    unsigned m_nId;
};

class CommandTarget
{
public:
    virtual ~CommandTarget() = default;
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    void OnCommand(unsigned nId, Handler handler) { m_handlers[nId] = std::move(handler); }
    void OnCommandRange(unsigned nFirst, unsigned nLast, std::function<void(unsigned)> handler)
    {
        for (unsigned n = nFirst; n <= nLast; ++n)
            m_handlers[n] = [handler, n] { handler(n); };
    }
    void OnUpdateCommand(unsigned nId, UpdateHandler handler) { m_updates[nId] = std::move(handler); }

    // True when this target handled the command.
    virtual bool RouteCommand(unsigned nId)
    {
        auto it = m_handlers.find(nId);
        if (it == m_handlers.end())
            return false;
        auto handler = it->second; // the handler may replace itself
        handler();
        return true;
    }
    // True when this target decided the item's state.
    virtual bool RouteUpdate(CmdUI& ui)
    {
        auto up = m_updates.find(ui.GetId());
        if (up != m_updates.end())
        {
            up->second(ui);
            return true;
        }
        if (m_handlers.count(ui.GetId()))
        {
            ui.Enable(true);
            return true;
        }
        return false;
    }

private:
    std::unordered_map<unsigned, Handler> m_handlers;
    std::unordered_map<unsigned, UpdateHandler> m_updates;
};
} // namespace pf
