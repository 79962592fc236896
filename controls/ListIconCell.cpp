// SPDX-License-Identifier: GPL-3.0-or-later
// The large-icon view's cells: the picture above a caption over at most two lines.
#include "controls/ListViewImpl.h"
#include "controls/ShownText.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTextLayout>

namespace {

// IconCaptionLines wraps all lines but the last and elides that one. IconGrid reserves height for
// two lines with a literal 2 of its own, so the two numbers have to change together.
constexpr int IconCaptionLineCount = 2;

// The large-icon cell: the picture at the top, centred, and below it the caption over its two
// lines, each line centred, the first line always right under the picture.
class TIconCellDelegate : public TShownTextDelegate {
public:
    using TShownTextDelegate::TShownTextDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        // Fills the copy with the text, icon, font and colours of the index; everything below
        // reads from opt, not from the option passed in.
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect cell = opt.rect;
        const QSize iconSize = opt.decorationSize;
        const int margin = 2;
        const QRect iconRect(cell.left() + (cell.width() - iconSize.width()) / 2,
                             cell.top() + margin, iconSize.width(), iconSize.height());
        const QFontMetrics fm(opt.font);
        const int textWidth = TShortcutListView::IconCaptionWidth(cell.width());
        const QStringList lines =
            TShortcutListView::IconCaptionLines(opt.text, opt.font, textWidth);
        // The highlight is as wide as the widest line, not as the cell. In a cell 100 wide with a
        // widest line of 60, textRect starts at 20 - 2 = 18 and is 64 wide, which leaves 2 pixels
        // on each side.
        int used = 0;
        for (const QString& line : lines)
            used = qMax(used, fm.horizontalAdvance(line));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the cell at 0
        // and a picture 32 high, the picture covers rows 2 to 33 and the text area starts at 36.
        const int textTop = iconRect.bottom() + 1 + margin;
        const QRect textRect(cell.left() + (cell.width() - used) / 2 - 2, textTop, used + 4,
                             int(lines.size()) * fm.lineSpacing() + 2);

        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)
                                               ? QPalette::Active
                                               : QPalette::Inactive;
        if (opt.backgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(cell, opt.backgroundBrush);
        if (!opt.icon.isNull())
            opt.icon.paint(painter, iconRect, Qt::AlignCenter,
                           selected ? QIcon::Selected : QIcon::Normal);
        if (!lines.isEmpty()) {
            // Selection colours only the area behind the caption; the picture shows it through its
            // Selected mode.
            if (selected)
                painter->fillRect(textRect, opt.palette.brush(group, QPalette::Highlight));
            painter->setFont(opt.font);
            // (the caption of a shortcut whose file is missing has its greyed colour as the
            // text colour, from the model)
            painter->setPen(
                opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            // Starts one pixel inside textRect, whose height has two pixels more than the lines
            // need.
            int y = textTop + 1;
            for (const QString& line : lines) {
                painter->drawText(QRect(cell.left() + (cell.width() - textWidth) / 2, y, textWidth,
                                        fm.lineSpacing()),
                                  Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
                y += fm.lineSpacing();
            }
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            // A cell without a caption has no text area worth framing, so the focus frame goes
            // around the picture.
            focus.rect = lines.isEmpty() ? iconRect : textRect;
            // Some styles draw a focus frame only when this state says that the focus came by the
            // keyboard.
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }
};

} // namespace

namespace ListViewParts {

QStyledItemDelegate* NewIconCellDelegate(QListView* view) {
    return new TIconCellDelegate(view);
}

QSize IconGrid(const QFontMetrics& fm) {
    // The width grows with the font but has a floor: an average character of 5 pixels gives 65 and
    // so 76, one of 7 gives 91. With a line spacing of 16 the height is 32 + 6 + 32 + 8 = 78.
    const int width = qMax(76, fm.averageCharWidth() * 13);
    return QSize(width, 32 + 6 + 2 * fm.lineSpacing() + 8);
}

} // namespace ListViewParts

int TShortcutListView::IconCaptionWidth(int cellWidth) {
    // Leaves 2 pixels free on each side: 76 becomes 72, and a cell narrower than 4 gives 0, for
    // which IconCaptionLines returns no lines.
    return qMax(0, cellWidth - 4);
}

QStringList TShortcutListView::IconCaptionLines(const QString& caption, const QFont& font,
                                                int width) {
    QString text = caption;
    // Each control character or separator is replaced by one space, so a line break in the caption
    // cannot force a new line, and the length stays the same.
    for (QChar& c : text)
        if (c.unicode() < 32 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int start = 0;
    for (int n = 0; n < IconCaptionLineCount - 1; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The trim removes the space at which the line was broken, which would push the centred
        // text off the middle. The next start is taken from the untrimmed length, so no character
        // is skipped or repeated.
        lines << text.mid(start, line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (start < text.size()) {
        // The last line takes the rest, cut with an ellipsis where it is too long.
        const QFontMetrics fm(font);
        lines << fm.elidedText(text.mid(start).trimmed(), Qt::ElideRight, width);
    }
    // A part made of spaces alone is empty after trimming. Without it, a blank caption counts as
    // none, and paint draws neither text nor highlight.
    lines.removeAll(QString());
    return lines;
}
