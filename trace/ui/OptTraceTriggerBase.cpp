#include "trace/ui/OptTraceTriggerBase.h"

#include "platform/ControlIds.h"
#include "platform/Resources.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

constexpr unsigned IDS_SET_ALL = 40077;
constexpr unsigned IDS_CLEAR_ALL = 107;
constexpr unsigned IDS_EXT_TRIGGER_INPUT = 40076;
constexpr unsigned IDS_LOW_ACTIVE = 40039;
constexpr unsigned IDS_HI_ACTIVE = 40040;
constexpr unsigned IDS_TRIGGER_COUNT = 184;
constexpr unsigned IDS_NO_ANSWER = 185;
constexpr unsigned IDS_MASTER_REQUESTS = 186;
constexpr unsigned IDS_SLAVE_RESPONSES = 187;
constexpr unsigned IDS_MASTER_REQUEST_TYPE = 188;
constexpr unsigned IDS_SINGLE_SLAVES = 40070;
constexpr unsigned IDS_A_SLAVES = 40069;
constexpr unsigned IDS_B_SLAVES = 40068;
constexpr unsigned IDS_TEMPLATE = 40033;
constexpr unsigned IDS_VALUE_RANGE = 40052;
constexpr unsigned IDS_CONFIG_SLAVES = 40057;
constexpr unsigned IDS_B_MGMT_AT_SINGLE = 40236;
constexpr unsigned IDS_DETECTED_SLAVES_QUESTION = 40041;
// The template list after its blank entry.
constexpr unsigned s_anTemplateNames[] = {40030, 40031, 40032, 40050, 40054};

// The select-all buttons by column.
constexpr unsigned s_anSelectAllIds[SEL_COLUMN_COUNT] = {
    IDC_COND_SELALL_SINGLE,    IDC_COND_SELALL_A,          IDC_COND_SELALL_B,
    IDC_COND_SELALL_REQ_TYPES, IDC_COND_SELALL_REQ_VALUES, IDC_COND_SELALL_RESPONSES,
};

QString Text(unsigned nStringId)
{
    return QString::fromStdString(pf::LoadString(nStringId));
}

// The control's id in the framework's property and in its object name, so
// that tests find it either way.
template <class W> W* Named(W* pControl, unsigned nId)
{
    pf::SetControlId(pControl, nId);
    pControl->setObjectName(QStringLiteral("ctrl%1").arg(nId));
    return pControl;
}

void Place(QWidget* w, const SEditorRect& r)
{
    w->setGeometry(r.left, r.top, r.Width(), r.Height());
}

} // namespace

unsigned SlaveBoxId(int n)
{
    if (n == 32)
        return IDC_COND_FIRST_BOX;
    if (n == 64)
        return IDC_COND_FIRST_BOX + 1;
    if (n < 32)
        return IDC_COND_FIRST_BOX + 2 + static_cast<unsigned>(n);
    if (n < 64)
        return IDC_COND_FIRST_BOX + 34 + static_cast<unsigned>(n - 33);
    return IDC_COND_FIRST_BOX + 65 + static_cast<unsigned>(n - 65);
}

COptTraceTriggerBase::COptTraceTriggerBase(CMainFrameData& data, ITraceHost& host)
    : m_data(data), m_host(host)
{
    // Room for the documented proportions at the control font's size.
    setMinimumSize(915, 475);
    m_data.m_bTraceListRefresh = 1;
}

COptTraceTriggerBase::~COptTraceTriggerBase() = default;

bool COptTraceTriggerBase::OnInitDialog()
{
    const int k = m_nKind, l = m_nLevel;
    m_nCount = m_data.m_anCondCountEdit[k][l];
    m_fontButtons = QFont(QStringLiteral("MS Sans Sherif"));
    m_fontButtons.setStyleHint(QFont::SansSerif);
    m_fontButtons.setPixelSize(12); // a cell of 15 pixels
    m_fontButtons.setWeight(QFont::Normal);
    pf::PropertyPage::OnInitDialog();

    CopyEnabledToPending(m_data);

    const SDetectedOffer offer = TakeDetectedSlaveOffer(m_data, k);
    if (offer.bAsk && m_host.AskQuestion(pf::LoadString(IDS_DETECTED_SLAVES_QUESTION)))
        ApplyDetectedSelection(m_data, offer.anMask);

    // The system's nearest to the request: its small dialog font.
    m_fontControls = QFont(QStringLiteral("MS Sans Serif"), 8);
    m_fontControls.setStyleHint(QFont::SansSerif);
    CreateControls();
    return true;
}

void COptTraceTriggerBase::CreateControls()
{
    const int k = m_nKind, l = m_nLevel;
    const SEditorPage page = Page();
    const SEditorLayout L = ComputeEditorLayout(width(), height());
    const STraceCondition applied = GetCondition(m_data, k, l);
    const SEditorBoxes boxes = BoxesFromCondition(applied, page);
    unsigned nNextId = IDC_COND_FIRST_BOX;

    auto group = [&](const QString& title, const SEditorRect& r)
    {
        auto* g = Named(new QGroupBox(title, this), IDC_COND_STATIC);
        g->setFont(m_fontControls);
        Place(g, r);
        return g;
    };
    auto label = [&](const QString& text, const SEditorRect& r, Qt::Alignment align = Qt::AlignLeft)
    {
        auto* s = Named(new QLabel(text, this), IDC_COND_STATIC);
        s->setFont(m_fontControls);
        s->setAlignment(align | Qt::AlignVCenter);
        Place(s, r);
        return s;
    };
    auto box = [&](const QString& caption, const SEditorRect& r, bool bChecked, bool bShown)
    {
        auto* b = Named(new QCheckBox(caption, this), nNextId++);
        b->setFont(m_fontControls);
        b->setChecked(bChecked);
        Place(b, r);
        if (!bShown)
        {
            b->setEnabled(false);
            b->hide();
        }
        connect(b, &QCheckBox::clicked, this, [this] { Touch(); });
        return b;
    };
    auto button =
        [&](unsigned nId, const QString& caption, const SEditorRect& r, void (COptTraceTriggerBase::*fn)())
    {
        auto* b = Named(new QPushButton(caption, this), nId);
        b->setFont(m_fontButtons);
        b->setAutoDefault(false);
        Place(b, r);
        connect(b, &QPushButton::clicked, this,
                [this, fn]
                {
                    Touch();
                    (this->*fn)();
                });
        return b;
    };

    group(Text(IDS_SINGLE_SLAVES), L.slaveGroup[0]);
    group(Text(IDS_A_SLAVES), L.slaveGroup[1]);
    group(Text(IDS_B_SLAVES), L.slaveGroup[2]);
    group(Text(IDS_MASTER_REQUEST_TYPE), L.typeGroup);
    group(Text(IDS_MASTER_REQUESTS), L.reqValueGroup);
    group(Text(IDS_SLAVE_RESPONSES), L.respValueGroup);
    group(QString(), L.errorFrame);
    if (m_bShowExtInput)
        group(QString(), L.extFrame);
    if (m_bShowCount)
        group(QString(), L.countFrame);

    // The placeholders for A and B slave 0 come first, as their ids say.
    for (int n : {32, 64})
        m_abtnSlave[n] = box(QString(), L.slaveBox[n], false, false);
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
    {
        if (!IsSlaveBoxShown(n))
            continue;
        QString caption = n < 32   ? QString::number(n)
                          : n < 64 ? QStringLiteral("%1 A").arg(n - 32)
                                   : QStringLiteral("%1 B").arg(n - 64);
        m_abtnSlave[n] = box(caption, L.slaveBox[n], boxes.abSlave[n], true);
    }

    for (int t = 0; t < EDITOR_REQ_TYPE_BOXES; ++t)
        m_abtnReqType[t] = box(QString::fromUtf8(CondRequestTypeCaption(t)), L.typeBox[t], boxes.abReqType[t],
                               t < RQT_ANALYSER_COUNT || page.IsViewFilter());
    if (page.IsViewFilter())
    {
        QLabel* s = label(Text(IDS_B_MGMT_AT_SINGLE), L.type12Label);
        s->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        s->setWordWrap(true);
    }

    auto valueCaption = [](int v)
    {
        return QStringLiteral("%1=%2%3%4%5")
            .arg(v, 0, 16)
            .toUpper()
            .arg(v >> 3 & 1)
            .arg(v >> 2 & 1)
            .arg(v >> 1 & 1)
            .arg(v & 1);
    };
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
        m_abtnReqValue[v] =
            box(v < 16 ? valueCaption(v) : QString(), L.reqValueBox[v], boxes.abReqValue[v], v < 16);
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
        m_abtnRespValue[v] = box(v < 16 ? valueCaption(v) : Text(IDS_NO_ANSWER), L.respValueBox[v],
                                 boxes.abRespValue[v], true);

    m_btnError = box(QStringLiteral("Error"), L.errorBox, boxes.bError, true);

    if (m_bShowExtInput)
    {
        m_btnExtInput = box(Text(IDS_EXT_TRIGGER_INPUT), L.extBox, boxes.bExtInput, true);
        auto radio = [&](const QString& caption, const SEditorRect& r, bool bSelected)
        {
            auto* b = Named(new CAutoRadioButton(caption, this), nNextId++);
            b->setFont(m_fontControls);
            b->setAutoExclusive(false);
            b->setChecked(bSelected);
            b->setEnabled(boxes.bPolarityEnabled);
            Place(b, r);
            connect(b, &QRadioButton::clicked, this, [this] { Touch(); });
            return b;
        };
        m_btnLowActive = radio(Text(IDS_LOW_ACTIVE), L.lowRadio, boxes.bLowActive);
        m_btnHiActive = radio(Text(IDS_HI_ACTIVE), L.hiRadio, boxes.bHiActive);
        m_bLowActiveShown = boxes.bLowActive;
        m_bHiActiveShown = boxes.bHiActive;
    }

    if (m_bShowCount)
    {
        QLabel* pCountLabel = Named(label(Text(IDS_TRIGGER_COUNT), L.countLabel, Qt::AlignRight), nNextId++);
        m_editCount = Named(new QLineEdit(this), IDC_COND_COUNT);
        pCountLabel->setBuddy(m_editCount);
        m_editCount->setFont(m_fontControls);
        Place(m_editCount, L.countField);
        connect(m_editCount, &QLineEdit::textChanged, this,
                [this]
                {
                    Touch();
                    OnChangeCount();
                });
        if (m_data.m_anCondCount[k][l] == 0)
            m_data.m_anCondCount[k][l] = 1;
        m_editCount->setText(QString::number(m_data.m_anCondCount[k][l]));
    }

    QPushButton* pConfig = button(IDC_COND_CONFIG_SLAVES, Text(IDS_CONFIG_SLAVES), L.configButton,
                                  &COptTraceTriggerBase::OnGetConfigSlaves);
    pConfig->setEnabled(m_data.m_abConfigSlaves[96] != 0);
    void (COptTraceTriggerBase::*const apfnSelectAll[SEL_COLUMN_COUNT])() = {
        &COptTraceTriggerBase::OnSelectAllSingle,    &COptTraceTriggerBase::OnSelectAllA,
        &COptTraceTriggerBase::OnSelectAllB,         &COptTraceTriggerBase::OnSelectAllReqTypes,
        &COptTraceTriggerBase::OnSelectAllReqValues, &COptTraceTriggerBase::OnSelectAllRespValues,
    };
    for (int c = 0; c < SEL_COLUMN_COUNT; ++c)
        m_abtnSelectAll[c] = button(s_anSelectAllIds[c], QString(), L.selectAll[c], apfnSelectAll[c]);

    group(Text(IDS_TEMPLATE), L.templateGroup);
    m_comboTemplate = Named(new QComboBox(this), IDC_COND_TEMPLATE);
    m_comboTemplate->setFont(m_fontButtons);
    m_comboTemplate->setMaxVisibleItems(10);
    m_comboTemplate->addItem(QStringLiteral("    "));
    for (int t = 1; t < TemplateEntries(k); ++t)
        m_comboTemplate->addItem(Text(s_anTemplateNames[t - 1]));
    m_comboTemplate->setCurrentIndex(0);
    // The closed box is one row high; the documented height is its list's.
    SEditorRect combo = L.templateCombo;
    combo.bottom = combo.top + std::max(L.rh + 4, m_comboTemplate->sizeHint().height());
    Place(m_comboTemplate, combo);
    m_comboTemplate->view()->setMinimumWidth(100);
    connect(m_comboTemplate, &QComboBox::activated, this,
            [this](int nEntry)
            {
                Touch();
                OnSelchangeTemplate(nEntry);
            });

    label(Text(IDS_VALUE_RANGE), L.valueRangeLabel);
}

void COptTraceTriggerBase::OnSetActive()
{
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
        m_anPrevSlaveCheck[n] = m_abtnSlave[n] && m_abtnSlave[n]->isChecked() ? 1 : 0;
    pf::PropertyPage::OnSetActive();
}

SEditorBoxes COptTraceTriggerBase::ReadBoxes() const
{
    SEditorBoxes b;
    auto checked = [](const QAbstractButton* p) { return p && p->isChecked(); };
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
    {
        b.abSlave[n] = checked(m_abtnSlave[n]);
        b.abSlaveEnabled[n] = m_abtnSlave[n] && m_abtnSlave[n]->isEnabled();
    }
    for (int t = 0; t < EDITOR_REQ_TYPE_BOXES; ++t)
        b.abReqType[t] = checked(m_abtnReqType[t]);
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
    {
        b.abReqValue[v] = checked(m_abtnReqValue[v]);
        b.abRespValue[v] = checked(m_abtnRespValue[v]);
    }
    b.bError = checked(m_btnError);
    b.bExtInput = checked(m_btnExtInput);
    b.bLowActive = checked(m_btnLowActive);
    b.bHiActive = checked(m_btnHiActive);
    b.bPolarityEnabled = m_btnLowActive && m_btnLowActive->isEnabled();
    return b;
}

void COptTraceTriggerBase::ShowBoxes(const SEditorBoxes& b)
{
    auto set = [](QAbstractButton* p, bool bChecked)
    {
        if (p && p->isChecked() != bChecked)
            p->setChecked(bChecked);
    };
    for (int n = 0; n < TRACE_ADDRESS_COUNT; ++n)
    {
        set(m_abtnSlave[n], b.abSlave[n]);
        if (m_abtnSlave[n] && IsSlaveBoxShown(n))
            m_abtnSlave[n]->setEnabled(b.abSlaveEnabled[n]);
    }
    for (int t = 0; t < EDITOR_REQ_TYPE_BOXES; ++t)
        set(m_abtnReqType[t], b.abReqType[t]);
    for (int v = 0; v < COND_VALUE_COUNT; ++v)
    {
        set(m_abtnReqValue[v], b.abReqValue[v]);
        set(m_abtnRespValue[v], b.abRespValue[v]);
    }
    set(m_btnError, b.bError);
    set(m_btnExtInput, b.bExtInput);
    set(m_btnLowActive, b.bLowActive);
    set(m_btnHiActive, b.bHiActive);
    if (m_btnLowActive && m_btnHiActive)
    {
        m_btnLowActive->setEnabled(b.bPolarityEnabled);
        m_btnHiActive->setEnabled(b.bPolarityEnabled);
    }
}

bool COptTraceTriggerBase::UpdateControls()
{
    if (IsCreated())
    {
        CheckTemplate();
        SEditorBoxes b = ReadBoxes();
        if (m_bShowExtInput)
        {
            bool bLow = m_bLowActiveShown != 0, bHi = m_bHiActiveShown != 0;
            UpdatePolarity(b, bLow, bHi);
            m_bLowActiveShown = bLow;
            m_bHiActiveShown = bHi;
        }
        UpdateSlaveExclusivity(b, m_anPrevSlaveCheck);
        ShowBoxes(b);
        const SEditorPage page = Page();
        for (int c = 0; c < SEL_COLUMN_COUNT; ++c)
        {
            const auto column = static_cast<ESelectColumn>(c);
            const bool bComplete = IsColumnComplete(b, column, page);
            const QString caption = Text(bComplete ? IDS_CLEAR_ALL : IDS_SET_ALL);
            if (m_abtnSelectAll[c]->text() != caption)
                m_abtnSelectAll[c]->setText(caption);
            SelectAllToggle(m_data, column, m_nKind, m_nLevel) = bComplete ? 0 : 1;
        }
    }
    const bool bTouched = m_bTouched != 0;
    m_bTouched = 0;
    return bTouched;
}

int COptTraceTriggerBase::GetConditionState(bool bWithLevelEnable)
{
    const int k = m_nKind, l = m_nLevel;
    const SEditorBoxes b = IsCreated() ? ReadBoxes() : BoxesFromCondition(GetCondition(m_data, k, l), Page());
    const std::uint32_t nEnable = k >= 0 && k < COND_KIND_COUNT && l >= 0 && l < COND_LEVEL_COUNT
                                      ? m_data.m_anCondEnabledEdit[k][l]
                                      : 0;
    return ::GetConditionState(b, bWithLevelEnable, nEnable, m_nCount);
}

void COptTraceTriggerBase::OnChangeCount()
{
    if (!m_editCount || m_bInCountChange)
        return;
    m_bInCountChange = true;
    const SCountEdit e = ParseCountField(m_editCount->text().toStdString(), m_nCount);
    m_nCount = e.nCount;
    if (e.bRewrite)
        m_editCount->setText(QString::number(m_nCount));
    m_data.m_anCondCountEdit[m_nKind][m_nLevel] = static_cast<std::uint8_t>(m_nCount);
    m_bInCountChange = false;
}

void COptTraceTriggerBase::OnSelchangeTemplate(int nEntry)
{
    m_nTemplate = nEntry;
    if (nEntry < TPL_ALL_SINGLE || nEntry >= TemplateEntries(m_nKind))
        return;
    SEditorBoxes b = ReadBoxes();
    ApplyTemplate(b, nEntry, Page());
    ShowBoxes(b);
    if (m_bShowCount && m_editCount)
        m_editCount->setText(QStringLiteral("1"));
}

void COptTraceTriggerBase::CheckTemplate()
{
    if (m_nTemplate < TPL_ALL_SINGLE || m_nTemplate > TPL_TRIGGER_OUTPUT)
        return;
    const std::string strCount = m_editCount ? m_editCount->text().toStdString() : std::string();
    if (!MatchesTemplate(ReadBoxes(), m_nTemplate, Page(), strCount))
    {
        m_comboTemplate->setCurrentIndex(0);
        m_nTemplate = 0;
    }
}

void COptTraceTriggerBase::OnSelectAll(ESelectColumn column)
{
    SEditorBoxes b = ReadBoxes();
    PressSelectAll(b, column, Page(), SelectAllToggle(m_data, column, m_nKind, m_nLevel));
    ShowBoxes(b);
}

void COptTraceTriggerBase::OnGetConfigSlaves()
{
    SEditorBoxes b = ReadBoxes();
    TickConfigSlaves(b, m_data.m_abConfigSlaves);
    ShowBoxes(b);
}

bool COptTraceTriggerBase::OnApply()
{
    const bool bViewFilter = Page().IsViewFilter();
    CommitEditorConditions(m_data, bViewFilter);
    if (!bViewFilter && !m_bApplyTimerSet)
    {
        // The sheet stays on screen a moment; the timer ends it.
        SetTimer(IDT_APPLY, 150);
        m_bApplyTimerSet = 1;
        return false;
    }
    if (bViewFilter)
        m_host.UpdateAllViews();
    return pf::PropertyPage::OnApply();
}

void COptTraceTriggerBase::OnTimer(unsigned)
{
    KillTimer(IDT_APPLY);
    if (m_pSheet)
        m_pSheet->EndDialog(pf::IDOK);
}
