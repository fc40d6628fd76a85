#include "iodata/ui/IoDataPageTools.h"

#include "platform/SysColors.h"

#include <QPalette>

namespace iodata_ui
{
QFont PageFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    return f;
}

SPageScale::SPageScale(const QRect& rcClient)
    : m_nLeft(rcClient.left()), m_nTop(rcClient.top()), m_nWidth(rcClient.width()),
      m_nHeight(rcClient.height() - 20)
{
}

void UseFaceBackground(QWidget* pPage)
{
    QPalette pal = pPage->palette();
    pal.setColor(QPalette::Window, pf::GetSysColor(pf::COLOR_BTNFACE, pPage));
    pPage->setPalette(pal);
    pPage->setAutoFillBackground(true);
}

QLabel* Text(QWidget* pPage, const QRect& rc, const std::string& strText, Qt::Alignment align)
{
    auto* label = new QLabel(QString::fromStdString(strText), pPage);
    label->setGeometry(rc);
    label->setAlignment(align | Qt::AlignTop);
    label->setFont(PageFont());
    label->show();
    return label;
}

QGroupBox* Group(QWidget* pPage, const QRect& rc, const std::string& strText)
{
    auto* box = new QGroupBox(QString::fromStdString(strText), pPage);
    box->setGeometry(rc);
    box->setFont(PageFont());
    box->lower();
    box->show();
    return box;
}
} // namespace iodata_ui
