// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/StatusBar.h"
#include "controls/Accessible.h"
#include <QPainter>

TStatusBar::TStatusBar(QWidget* owner) : QWidget(owner) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    Accessible::InstallFactory();
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment, const QString& text) {
    FPanels.push_back(TStatusPanel{width, alignment, text});
    update();
}

void TStatusBar::SetPanelWidth(int i, int width) {
    if (i < 0 || i >= FPanels.size())
        return;
    width = qMax(0, width);
    if (FPanels[i].Width == width)
        return;
    FPanels[i].Width = width;
    update();
}

void TStatusBar::SetPanelText(int i, const QString& text) {
    if (i < 0 || i >= FPanels.size() || FPanels[i].Text == text)
        return;
    FPanels[i].Text = text;
    update(PanelRect(i));
    Accessible::PanelTextChanged(this, i);
}

void TStatusBar::SetPanelAnnounced(int i, bool announced) {
    if (i >= 0 && i < FPanels.size())
        FPanels[i].Announced = announced;
}

int TStatusBar::NeededWidth(int i) const {
    if (i < 0 || i >= FPanels.size() || FPanels[i].Text.isEmpty())
        return 0;
    // the frame and the margins around the text (see paintEvent), and a pixel to spare
    return fontMetrics().horizontalAdvance(FPanels[i].Text) + 2 + 3 + 3 + 1;
}

// Panels stand left to right with their widths; the last one reaches to the right end of the
// bar whatever its own width says. A panel that starts beyond the right end is empty.
QRect TStatusBar::PanelRect(int i) const {
    if (i < 0 || i >= FPanels.size())
        return QRect();
    int left = 0;
    for (int k = 0; k < i; ++k)
        left += FPanels[k].Width;
    const int right = (i == FPanels.size() - 1) ? width() : qMin(width(), left + FPanels[i].Width);
    if (left >= width())
        return QRect(width(), 0, 0, height());
    return QRect(left, 0, qMax(0, right - left), height());
}

QSize TStatusBar::sizeHint() const {
    int w = 0;
    for (const auto& p : FPanels)
        w += p.Width;
    // 19 pixels at the classic 8-point font; taller where the desktop font needs it.
    return QSize(w, qMax(19, fontMetrics().height() + 6));
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < FPanels.size(); ++i) {
        QRect r = PanelRect(i).adjusted(0, 2, -2, 0);
        if (r.width() <= 0)
            continue;
        // a lowered frame around each panel, one pixel of shadow and one of light
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        const QRect text = r.adjusted(3, 1, -3, -1);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString shown =
            fontMetrics().elidedText(FPanels[i].Text, Qt::ElideRight, text.width());
        painter.drawText(text, int(FPanels[i].Alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                         shown);
    }
}
