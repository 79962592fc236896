// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Labels.h"
#include "controls/Accessible.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>

namespace {

// The font's size in points, also for a font given in pixels.
int PointSizeOf(const QFont& font, const QWidget* widget) {
    // Qt reports a point size of -1 for a font whose size was set in pixels, so only a positive
    // value can be used directly.
    if (font.pointSizeF() > 0)
        return int(std::lround(font.pointSizeF()));
    // Pixels become points through the screen's resolution: 16 pixels at 96 dpi give 16 * 72 / 96
    // = 12 points. The lower bound of 1 keeps a dpi of 0 from dividing by zero.
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return int(std::lround(font.pixelSize() * 72.0 / std::max(1, dpi)));
}

} // namespace

TSensorLabel::TSensorLabel(QWidget* owner) : QLabel(owner) {
    setTextFormat(Qt::PlainText);
    FHovering = false;
    FOnColor = FontColor();
    // The clamp comes before the cast because a quint8 wraps: 300 would turn into 44 instead of
    // 255.
    FOnSize = quint8(std::clamp(PointSizeOf(font(), this), 0, 255));
    FOnName = font().family();
    FOnStyle = fsUnderline;
    FSavedFont = std::make_unique<TSavedFont>();
}

TSensorLabel::~TSensorLabel() = default;

QColor TSensorLabel::FontColor() const {
    return palette().color(QPalette::WindowText);
}

void TSensorLabel::SetFontColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

TSensorLabel::TFontStyles TSensorLabel::StylesOf(const QFont& font) {
    TFontStyles styles;
    if (font.bold())
        styles |= fsBold;
    if (font.italic())
        styles |= fsItalic;
    if (font.underline())
        styles |= fsUnderline;
    if (font.strikeOut())
        styles |= fsStrikeOut;
    return styles;
}

void TSensorLabel::ApplySize() {
    if (FOnSize == 0)
        return; // no font has a size of 0 points
    QFont f = font();
    f.setPointSize(FOnSize);
    setFont(f);
}

void TSensorLabel::ApplyStyle() {
    QFont f = font();
    f.setBold(FOnStyle.testFlag(fsBold));
    f.setItalic(FOnStyle.testFlag(fsItalic));
    f.setUnderline(FOnStyle.testFlag(fsUnderline));
    f.setStrikeOut(FOnStyle.testFlag(fsStrikeOut));
    setFont(f);
}

// While the label hovers, the new colour shows at once; otherwise it waits for the next
// MouseEnter. The saved font and colour are left alone, so MouseLeave still restores the label's
// own look. The other three setters follow the same rule.
void TSensorLabel::SetOnColor(const QColor& value) {
    FOnColor = value;
    if (FHovering)
        SetFontColor(FOnColor);
}

void TSensorLabel::SetOnSize(quint8 value) {
    FOnSize = value;
    if (FHovering)
        ApplySize();
}

void TSensorLabel::SetOnName(const QString& value) {
    FOnName = value;
    if (FHovering) {
        QFont f = font();
        f.setFamily(FOnName);
        setFont(f);
    }
}

void TSensorLabel::SetOnStyle(TFontStyles value) {
    FOnStyle = value;
    if (FHovering)
        ApplyStyle();
}

void TSensorLabel::MouseEnter() {
    // Tab focus and the pointer can both start the hover. Without this guard the second start
    // would save the hover font as the label's own, and MouseLeave could no longer restore the
    // original.
    if (FHovering)
        return;
    FSavedFont->Font = font();
    FSavedFont->Color = FontColor();
    SetFontColor(FOnColor);
    // Size, face and style are applied one after the other, each to a fresh copy of font(), so
    // each step keeps what the previous one set.
    ApplySize();
    QFont f = font();
    f.setFamily(FOnName);
    setFont(f);
    ApplyStyle();
    FHovering = true;
}

void TSensorLabel::MouseLeave() {
    if (!FHovering)
        return;
    setFont(FSavedFont->Font);
    SetFontColor(FSavedFont->Color);
    FHovering = false;
}

void TSensorLabel::enterEvent(QEnterEvent*) {
    MouseEnter();
}

void TSensorLabel::leaveEvent(QEvent*) {
    // A label focused by the keyboard keeps its hover font when the pointer goes away;
    // focusOutEvent ends the hover later.
    if (!FKeyboardFocus)
        MouseLeave();
}

void TSensorLabel::SetKeyboardActivated(bool on) {
    Accessible::InstallFactory(); // a screen reader hears a link it can press
    FKeyboardActivated = on;
    // StrongFocus also accepts a click, which is why focusInEvent looks at the reason before it
    // shows anything.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    // A setText before this one made a screen reader's view of a plain label: it goes, and the
    // next question makes the link's.
    if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(shown));
}

void TSensorLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // Only a focus the user moved here by the keyboard is shown: a window that opens with the
    // focus on its first link looks as it always did.
    const Qt::FocusReason reason = event->reason();
    if (FKeyboardActivated && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        FKeyboardFocus = true;
        MouseEnter();
        update();
    }
}

void TSensorLabel::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    if (FKeyboardFocus) {
        FKeyboardFocus = false;
        // With the pointer still over the label the hover goes on, and leaveEvent ends it, since
        // FKeyboardFocus is already false by then.
        if (!underMouse())
            MouseLeave();
        // Repaints even when the hover font stays, because the focus frame has to disappear.
        update();
    }
}

void TSensorLabel::keyPressEvent(QKeyEvent* event) {
    if (FKeyboardActivated && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space)) {
        event->accept();
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TSensorLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    // The frame is drawn after the text, so it lies on top, and a focus gained by a click or by
    // opening the window gets none.
    if (!FKeyboardFocus || !hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TSensorLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A button released outside the label is no click, so a press can be taken back by dragging
    // off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
