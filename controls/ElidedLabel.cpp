// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

// Draws its text shortened in the middle when it is wider than the contents rectangle, working out
// the cut at each paint so that it follows the current width.
TElidedLabel::TElidedLabel(const QString& text, QWidget* owner) : QLabel(text, owner) {
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // Text that fits is left to QLabel's own painting.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
