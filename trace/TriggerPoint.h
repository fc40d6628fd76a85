#pragma once
// Options > Trigger Point, window-free: the two frame settings of a
// recording as its dialog edits them. Every change of an edit is taken at
// once; Cancel puts the frames before the trigger back as they were, and only
// OK stores the maximum.
#include <cstdint>
#include <string>

class CMainFrameData;

class CTriggerPointEdit
{
  public:
    // Remembers the frames before the trigger and copies the maximum text.
    explicit CTriggerPointEdit(CMainFrameData& data);

    // The frames-before-trigger edit changed: a number is taken, anything
    // else keeps the value (and the text as typed).
    void OnChangeFramesBeforeTrigger(const std::string& strText);
    // The maximum edit changed: returns the text it must show, the number
    // as it is kept (at most 256000), or the previous number for a text that
    // is none; an empty field stays empty while the previous number is kept.
    std::string OnChangeMaxFrames(const std::string& strText);
    // OK: the maximum stored. Returns true when the trace window must open
    // again (the trace list is the active view) for its new trigger row.
    bool OnOK();
    void OnCancel();

    // The edit's text of the frames before the trigger.
    std::string FramesBeforeText() const;

    uint32_t m_nSavedFramesBeforeTrigger;
    std::string m_strMaxFrames; // the maximum text the edit holds
    uint32_t m_nMaxFrames;

  private:
    CMainFrameData& m_data;
};
