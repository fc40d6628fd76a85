#pragma once
// The condition editor's rules without its window. An editor page shows one
// condition (one kind, one level) as check boxes; here those boxes are plain
// values (SEditorBoxes), and everything the page decides about them is a
// function on them: filling them from a condition and writing them back, the
// count field's scan, the single/A/B exclusivity and the polarity pair, the
// select-all columns, the templates, the condition state that the sheets'
// tabs show, the detected-slave offer, the commit and the proportional
// layout. The page only copies its controls into the values and back.
#include "trace/TraceCondition.h"

#include <cstdint>
#include <optional>
#include <string>

class CMainFrameData;
class CTraceStore;

// Request-type boxes: 0..11 everywhere, 12 only on the view filter page.
constexpr int EDITOR_REQ_TYPE_BOXES = 13;

struct SEditorBoxes
{
    SEditorBoxes();

    bool abSlave[TRACE_ADDRESS_COUNT];        // box n = trace address n
    bool abSlaveEnabled[TRACE_ADDRESS_COUNT]; // all enabled at first
    bool abReqType[EDITOR_REQ_TYPE_BOXES];
    bool abReqValue[COND_VALUE_COUNT]; // box 16 is hidden
    bool abRespValue[COND_VALUE_COUNT];
    bool bError;
    bool bExtInput;
    bool bLowActive;
    bool bHiActive;
    bool bPolarityEnabled;

    bool operator==(const SEditorBoxes&) const = default;
};

// Which condition a page edits and which of the optional controls it has.
struct SEditorPage
{
    int nKind = COND_TRIGGER;
    int nLevel = 0;
    bool bShowCount = false;    // the trigger-count field
    bool bShowExtInput = false; // the external input with its polarity

    bool IsViewFilter() const { return nKind == COND_VIEW_FILTER && nLevel == 0; }
    // Request-type boxes that take part: 13 on the view filter page, else 12.
    int ReqTypeBoxes() const { return IsViewFilter() ? EDITOR_REQ_TYPE_BOXES : RQT_ANALYSER_COUNT; }
};

// Trace addresses 32 and 64 have hidden boxes that are never read or ticked.
inline bool IsSlaveBoxShown(int n)
{
    return n != 32 && n != 64;
}

// --- Opening and leaving the page -------------------------------------

// The boxes for an applied condition. The polarity radios are selected and
// enabled only when the page shows the external input and it is on.
SEditorBoxes BoxesFromCondition(const STraceCondition& cond, const SEditorPage& page);

// The three writers of the level pages: the full one (trigger, trigger
// output), the recording filter's (no external input: input and polarity
// 0) and the view filter's (input 0, polarity kept, 13 request types).
enum class ECondWriter
{
    Full,
    RecordFilter,
    ViewFilter,
};
ECondWriter WriterOf(int nKind);

// Writes the boxes into a pending condition. The level enable and the count
// are not the page's to write here and keep their values.
void WriteBoxesToCondition(const SEditorBoxes& boxes, ECondWriter writer, STraceCondition& cond);

// --- The count field ---------------------------------------------------

// The framework's "%i" scan: optional blanks and sign, then hexadecimal
// after 0x, octal after a leading 0, else decimal, as far as the digits go.
// Nothing when no digit comes first. Checked: a value beyond the range of
// 64 bits saturates instead of wrapping.
std::optional<long long> ScanInteger(const std::string& strText);

struct SCountEdit
{
    int nCount = 1;        // the count after the change
    bool bRewrite = false; // the field is to be rewritten with nCount ("%d")
};

// The count field after its text changed. A number of 1..255 at the start
// of the text is taken (the rest of the text is kept); text that does not
// start with a number, or a number out of range, restores nPrevious and
// rewrites the field; an empty field (or blanks only) leaves the count
// unchanged and the field as it is.
SCountEdit ParseCountField(const std::string& strText, int nPrevious);

// --- The rules of each control pass --------------------------------------

// The polarity pair, kept exclusive by rule: with the external input on,
// both radios are enabled and exactly one is selected (one that has become
// selected since the last pass wins, neither gives "Hi activ"); off, both
// are disabled and keep their selection. bLowShown and bHiShown are what
// the last pass left selected.
void UpdatePolarity(SEditorBoxes& boxes, bool& bLowShown, bool& bHiShown);

// Single, A and B slave of one address exclude each other. anPrev is the
// check state of every box at the last pass (the page's m_anPrevSlaveCheck):
// a conflict is resolved for the box that was ticked before, and the boxes
// of an address are enabled or disabled by what was ticked before. anPrev
// is updated to the new check states.
void UpdateSlaveExclusivity(SEditorBoxes& boxes, std::uint32_t anPrev[TRACE_ADDRESS_COUNT]);

// The select-all columns, in the order of their toggles in the store.
enum ESelectColumn
{
    SEL_SINGLE,
    SEL_A,
    SEL_B,
    SEL_REQ_TYPES,
    SEL_REQ_VALUES,
    SEL_RESPONSES,
    SEL_COLUMN_COUNT,
};

// A column is complete when its select-all button is to clear it. The
// single column counts an address as present through its A or B box too;
// the A and B columns count it through the single box.
bool IsColumnComplete(const SEditorBoxes& boxes, ESelectColumn column, const SEditorPage& page);

// A press of the column's button: every box of the column (disabled ones
// too) to the toggle, then the toggle flips.
void PressSelectAll(SEditorBoxes& boxes, ESelectColumn column, const SEditorPage& page,
                    std::uint8_t& nToggle);

// The store's toggle of a column for a page's kind and level.
std::uint8_t& SelectAllToggle(CTraceStore& store, ESelectColumn column, int nKind, int nLevel);

// "Get slaves from the configuration list": box n ticked exactly when
// entry n of the list is set (boxes 32 and 64 untouched).
void TickConfigSlaves(SEditorBoxes& boxes, const std::uint8_t abConfigSlaves[97]);

// --- The condition state -------------------------------------------------

// 0..3. With the level enable: bit 0 = the condition can match (an address,
// a type, a request value and a response, or Error, or the external input),
// bit 1 = the level is switched off or its count is 0. Without: bit 0 as
// before but without the external input, bit 1 = everything is selected,
// Error included (everything passes).
int GetConditionState(const SEditorBoxes& boxes, bool bWithLevelEnable, std::uint32_t nPendingEnable,
                      int nCount);

// --- Templates -----------------------------------------------------------

enum ECondTemplate
{
    TPL_NONE = 0,
    TPL_ALL_SINGLE = 1,
    TPL_ALL_AB = 2,
    TPL_ERRORS = 3,
    TPL_PERIPHERAL_FAULT = 4,
    TPL_TRIGGER_OUTPUT = 5,
};

// Entries of the template list of a page of this kind ("Trigger output"
// only on the trigger and the recording filter pages).
int TemplateEntries(int nKind);

// Sets the boxes as template nTemplate says; the external input only on a
// page that shows it. The count field ("1") is the page's to write.
void ApplyTemplate(SEditorBoxes& boxes, int nTemplate, const SEditorPage& page);

// Whether the boxes (and, on a page with the count field, its text scanned
// as "%i") are still exactly template nTemplate's.
bool MatchesTemplate(const SEditorBoxes& boxes, int nTemplate, const SEditorPage& page,
                     const std::string& strCountText);

// --- Opening the first page: the detected-slave offer -------------------

// The selection that a slave list (by trace address) stands for.
void SelectionFromSlaveList(const std::uint8_t abList[97], std::uint32_t anMask[3]);

// Run when an editor page of kind nKind opens. When the statistics have
// detected slaves that were not offered yet, marks the list offered and
// gives the selection; the question is due when it differs from any of
// the selections it would replace (trigger and trigger output, all levels,
// and the view filter). Never on the recording filter page.
struct SDetectedOffer
{
    bool bAsk = false;
    std::uint32_t anMask[3] = {0, 0, 0};
};
SDetectedOffer TakeDetectedSlaveOffer(CTraceStore& store, int nKind);

// --- The commit ----------------------------------------------------------

// OK on an editor page: every pending condition into the applied copy (the
// level enables of the trigger and the trigger output only), the view
// filter's single slave 0 also standing for A and B slave 0 when committed
// from the view filter page, the trace list told to rebuild, the
// detected-slave list cleared and every analyser image rebuilt.
void CommitEditorConditions(CMainFrameData& data, bool bFromViewFilterPage);

// --- Layout --------------------------------------------------------------

struct SEditorRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const SEditorRect&) const = default;
};

// Where each control of a page with a client area of W by H goes.
struct SEditorLayout
{
    // The units, each truncated.
    int m, r0, cs, rh, top, gw, gh, fw, fh, vw, tw, th, ew;

    SEditorRect selectAll[SEL_COLUMN_COUNT];
    SEditorRect slaveGroup[3];
    SEditorRect slaveBox[TRACE_ADDRESS_COUNT];
    SEditorRect typeGroup;
    SEditorRect typeBox[EDITOR_REQ_TYPE_BOXES];
    SEditorRect type12Label;
    SEditorRect errorFrame, errorBox;
    SEditorRect extFrame, extBox, lowRadio, hiRadio;
    SEditorRect countFrame, countLabel, countField;
    SEditorRect reqValueGroup, respValueGroup;
    SEditorRect reqValueBox[COND_VALUE_COUNT];
    SEditorRect respValueBox[COND_VALUE_COUNT];
    SEditorRect valueRangeLabel;
    SEditorRect templateGroup, templateCombo;
    SEditorRect configButton;
};
SEditorLayout ComputeEditorLayout(int W, int H);
