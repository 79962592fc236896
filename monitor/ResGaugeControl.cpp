#include "controls/Accessible.h"
#include "monitor/ResGauge.h"
#include <QAccessible>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

TResGauge::TResGauge(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("FResGauge"));
    Accessible::InstallFactory();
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

void TResGauge::SetBackColor(const QColor& color) {
    if (color == FBackColor)
        return;
    FBackColor = color;
    update();
}

void TResGauge::SetHint(const QString& hint) {
    FHint = hint;
    // A tooltip that looks like rich text would be rendered as such: show it as typed.
    if (Qt::mightBeRichText(hint))
        setToolTip(QStringLiteral("<p style='white-space:pre'>") + hint.toHtmlEscaped() +
                   QStringLiteral("</p>"));
    else
        setToolTip(hint);
}

void TResGauge::SetPopupMenu(QMenu* menu) {
    FPopupMenu = menu;
}

QString TResGauge::PercentText() const {
    const int percent = (FProgress - MinValue) * 100 / (MaxValue - MinValue);
    return QStringLiteral("%1%").arg(percent);
}

QColor TResGauge::InverseColor() const {
    return QColor(255 - FForeColor.red(), 255 - FForeColor.green(), 255 - FForeColor.blue());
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

    // The text in the bar colour over the empty part and in its inverse over the filled part,
    // as an XOR of the text over the bar would draw it.
    // Crisp glyphs: the two halves of the text meet at the bar's edge without blended pixels.
    const QString text = PercentText();
    QFont f = font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setClipRect(empty);
    p.setPen(FForeColor);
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
