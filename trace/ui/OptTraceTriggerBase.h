#pragma once
// The condition editor page: one trace condition (one kind, one level) as
// check boxes made in code and placed in proportion to the page's size. The
// rules it follows are window-free (trace/ConditionEditor.h); the page copies
// its controls into them and back. The level pages (OptLevelPages.h) bind it
// to its kind and level and write it into the pending condition when it is
// left; the option sheets (OptTraceSheets.h) run its control pass from their
// timer and show its condition state on their tabs. OK commits every
// pending condition and rebuilds the analyser images.
#include "platform/PropertySheet.h"
#include "trace/ConditionEditor.h"

#include <QFont>
#include <QRadioButton>
#include <cstdint>

class CMainFrameData;
class ITraceHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Ends the sheet this long after the commit.
constexpr unsigned IDT_APPLY = 24;

// Control ids of the page.
constexpr unsigned IDC_COND_FIRST_BOX = 500; // boxes, radios and the count label from here on
constexpr unsigned IDC_COND_REQ_TYPE = 596;  // + type 0..12
constexpr unsigned IDC_COND_REQ_VALUE = 609; // + value 0..16
constexpr unsigned IDC_COND_RESP_VALUE = 626;
constexpr unsigned IDC_COND_ERROR = 643;
constexpr unsigned IDC_COND_EXT_INPUT = 644;
constexpr unsigned IDC_COND_LOW_ACTIVE = 645;
constexpr unsigned IDC_COND_HI_ACTIVE = 646;
constexpr unsigned IDC_COND_COUNT = 1074;
constexpr unsigned IDC_COND_SELALL_REQ_VALUES = 1076;
constexpr unsigned IDC_COND_SELALL_RESPONSES = 1077;
constexpr unsigned IDC_COND_SELALL_SINGLE = 40051;
constexpr unsigned IDC_COND_SELALL_A = 40052;
constexpr unsigned IDC_COND_SELALL_B = 40053;
constexpr unsigned IDC_COND_SELALL_REQ_TYPES = 40054;
constexpr unsigned IDC_COND_CONFIG_SLAVES = 40055;
constexpr unsigned IDC_COND_TEMPLATE = 1;
constexpr unsigned IDC_COND_STATIC = 0xFFFF;

// The id of the address box of trace address n (0..95).
unsigned SlaveBoxId(int n);

// An automatic radio button that a click only selects. Two of them are kept
// a pair by the page's control pass, not by a button group.
class CAutoRadioButton : public QRadioButton
{
  public:
    using QRadioButton::QRadioButton;

  protected:
    void nextCheckState() override { setChecked(true); }
};

class COptTraceTriggerBase : public pf::PropertyPage
{
  public:
    COptTraceTriggerBase(CMainFrameData& data, ITraceHost& host);
    ~COptTraceTriggerBase() override;

    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnApply() override;
    void OnTimer(unsigned nId) override;

    // One pass of the control rules; whether a command reached the page
    // since the last pass.
    bool UpdateControls();
    // 0..3 (trace/ConditionEditor.h), from the controls.
    int GetConditionState(bool bWithLevelEnable);

    // The controls as values, and back (check states and enables).
    SEditorBoxes ReadBoxes() const;
    void ShowBoxes(const SEditorBoxes& boxes);
    SEditorPage Page() const { return {m_nKind, m_nLevel, m_bShowCount != 0, m_bShowExtInput != 0}; }

    // Set by the sheet and the level page before the page window exists.
    int m_nKind = COND_TRIGGER;
    int m_nLevel = 0;
    pf::PropertySheet* m_pSheet = nullptr;
    int m_bShowCount = 0;
    int m_bShowExtInput = 0;

    int m_nCount = 0;
    int m_nTemplate = 0;
    int m_bTouched = 0;
    int m_bApplyTimerSet = 0;
    std::uint32_t m_anPrevSlaveCheck[TRACE_ADDRESS_COUNT] = {};
    int m_bLowActiveShown = 0;
    int m_bHiActiveShown = 0;

  protected:
    CMainFrameData& m_data;
    ITraceHost& m_host;

    void OnChangeCount();
    void OnSelchangeTemplate(int nEntry);
    void CheckTemplate();
    void OnSelectAll(ESelectColumn column);
    void OnSelectAllSingle() { OnSelectAll(SEL_SINGLE); }
    void OnSelectAllA() { OnSelectAll(SEL_A); }
    void OnSelectAllB() { OnSelectAll(SEL_B); }
    void OnSelectAllReqTypes() { OnSelectAll(SEL_REQ_TYPES); }
    void OnSelectAllReqValues() { OnSelectAll(SEL_REQ_VALUES); }
    void OnSelectAllRespValues() { OnSelectAll(SEL_RESPONSES); }
    void OnGetConfigSlaves();

    QCheckBox* m_abtnSlave[TRACE_ADDRESS_COUNT] = {};
    QCheckBox* m_abtnReqType[EDITOR_REQ_TYPE_BOXES] = {};
    QCheckBox* m_abtnReqValue[COND_VALUE_COUNT] = {};
    QCheckBox* m_abtnRespValue[COND_VALUE_COUNT] = {};
    QCheckBox* m_btnError = nullptr;
    QCheckBox* m_btnExtInput = nullptr;
    CAutoRadioButton* m_btnLowActive = nullptr;
    CAutoRadioButton* m_btnHiActive = nullptr;
    QLineEdit* m_editCount = nullptr;
    QComboBox* m_comboTemplate = nullptr;
    QPushButton* m_abtnSelectAll[SEL_COLUMN_COUNT] = {};

  private:
    void CreateControls();
    void Touch() { m_bTouched = 1; }
    QFont m_fontControls;
    QFont m_fontButtons;
    bool m_bInCountChange = false;
};
