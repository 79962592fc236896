// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ToolTip.h"
#include "monitor/ResGauge.h"
#include <QAccessible>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

TResGauge::TResGauge(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("FResGauge"));
    InstallAccessibleFactory();
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(sizeHint());
}

void TResGauge::SetProgress(int value) {
    const int clamped = std::clamp(value, MinValue, MaxValue);
    if (clamped == FProgress)
        return;
    FProgress = clamped;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, FProgress);
        QAccessible::updateAccessibility(&changed);
    }
}

void TResGauge::SetForeColor(const QColor& color) {
    if (color == FForeColor)
        return;
    FForeColor = color;
    update();
}

void TResGauge::SetHint(const QString& hint) {
    FHint = hint;
    setToolTip(PlainToolTip(hint));
}

void TResGauge::SetPopupMenu(QMenu* menu) {
    FPopupMenu = menu;
}

QString TResGauge::PercentText() const {
    const int percent = (FProgress - MinValue) * 100 / (MaxValue - MinValue);
    return QStringLiteral("%1%").arg(percent);
}

namespace {
QColor Inverse(const QColor& c) {
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}
} // namespace

QColor TResGauge::InverseColor() const {
    return Inverse(FForeColor);
}

void TResGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect outer = rect();
    p.fillRect(outer, FBackColor);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    const int filledWidth = inner.width() * (FProgress - MinValue) / (MaxValue - MinValue);
    const QRect filled(inner.left(), inner.top(), filledWidth, inner.height());
    const QRect empty(inner.left() + filledWidth, inner.top(), inner.width() - filledWidth,
                      inner.height());
    p.fillRect(filled, FForeColor);

    // Each part of the text in the inverse of the colour under it: of the background over the
    // empty part, of the bar over the filled part, so it reads whatever the bar's colour.
    // Crisp glyphs: the two halves of the text meet at the bar's edge without blended pixels.
    const QString text = PercentText();
    QFont f = font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setClipRect(empty);
    p.setPen(Inverse(FBackColor));
    p.drawText(inner, Qt::AlignCenter, text);
    p.setClipRect(filled);
    p.setPen(InverseColor());
    p.drawText(inner, Qt::AlignCenter, text);
}

void TResGauge::contextMenuEvent(QContextMenuEvent* event) {
    if (!FPopupMenu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    FPopupMenu->popup(event->globalPos());
    event->accept();
}
