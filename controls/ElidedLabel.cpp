// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

// Draws plain text that may be too long for its label, shortening only what is painted. Each class
// works out the visible text from the present size and font on every call, and paintEvent draws
// just that result, so a resize needs no stored state to be refreshed. One label cuts the middle
// of a single line; the other wraps and cuts the end of its last line.
TElidedLabel::TElidedLabel(const QString& text, QWidget* owner) : QLabel(text, owner) {
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    // A text that fits is left to QLabel, so only a shortened one is drawn by hand below.
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

TWrappedElidedLabel::TWrappedElidedLabel(const QString& text, QWidget* owner)
    : QLabel(text, owner) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QStringList TWrappedElidedLabel::ShownLines() const {
    const QFontMetrics fm = fontMetrics();
    const int width = qMax(1, contentsRect().width());
    // Only whole lines count: a height of 50 with a line height of 16 gives 3. At least one line
    // is kept, however low the label.
    const int room = qMax(1, contentsRect().height() / qMax(1, fm.height()));
    QStringList lines;
    // each paragraph of the text wrapped on its own, as the label wraps it
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // With room for 3 and two lines stored, 2 + 1 == 3 makes this the last one.
            if (lines.size() + 1 == room) {
                // the last line that fits: the rest of the text, shortened when it goes on
                const QString rest = paragraph.mid(line.textStart());
                // The text goes on if another paragraph follows or if the rest of this one is
                // wider than the label.
                const bool more = p + 1 < paragraphs.size() || fm.horizontalAdvance(rest) > width;
                // When a paragraph follows, the ellipsis is added by hand, since a short rest
                // would fit and elidedText would leave it unmarked.
                lines << (more ? fm.elidedText(rest + (p + 1 < paragraphs.size()
                                                           ? QString(QChar(0x2026))
                                                           : QString()),
                                               Qt::ElideRight, width)
                               : rest);
                layout.endLayout();
                return lines;
            }
            // Trimming drops the space at which the line was broken.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

void TWrappedElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const int step = fontMetrics().height();
    int top = area.top();
    // Each line gets a strip one font height tall, the same measure ShownLines used to count them,
    // so the lines it returns fit the area.
    for (const QString& line : ShownLines()) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), step),
                              int(Qt::AlignLeft | Qt::AlignTop), palette(), isEnabled(), line,
                              foregroundRole());
        top += step;
    }
}
