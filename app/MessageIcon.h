#pragma once
// The system icon of the message dialogs, drawn on every paint at client
// position (10, 10) in the system's icon size.
#include <QPainter>
#include <QStyle>
#include <QWidget>

constexpr int MESSAGE_ICON_POS = 10;

inline void DrawMessageIcon(QPainter& painter, const QWidget& dialog, QStyle::StandardPixmap icon)
{
    const int nSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    painter.drawPixmap(MESSAGE_ICON_POS, MESSAGE_ICON_POS,
                       dialog.style()->standardIcon(icon, nullptr, &dialog).pixmap(nSize, nSize));
}
