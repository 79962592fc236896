// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging and dropping on the group tree: its own nodes dragged inside the program, shortcuts
// dragged from the list, and drops that come from outside the program.
#include "controls/Tree.h"

#include "controls/DragSource.h"
#include "controls/ImageList.h"
#include "controls/ListAccessible.h"
#include "controls/Palette.h"
#include "controls/ViewKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

// --- dragging ----------------------------------------------------------------------------------

QPixmap TGroupTreeView::DragPixmap(TTreeNode* node) const {
    // startDrag() selects the node before asking for this pixmap, so the picture is the one for
    // the selected state, as the tree itself shows it.
    const QIcon icon = FImages ? FImages->Icon(node->SelectedIndex) : QIcon();
    const QSize iconSz = icon.isNull() ? QSize(0, 0) : iconSize();
    QFont f = font();
    f.setBold(node->Bold);
    const QFontMetrics fm(f);
    const int gap = icon.isNull() ? 0 : 4;
    // Bold is set on the font before measuring, because bold text is wider and would be cut off.
    // With a 16 pixel icon and 50 pixels of text the width is 16 + 4 + 50 + 4 = 74; without an
    // icon both the icon and the gap count as 0.
    const int w = iconSz.width() + gap + fm.horizontalAdvance(node->Text()) + 4;
    const int h = qMax(iconSz.height(), fm.height()) + 2;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is allocated in device pixels and then told its ratio, so all painting below
    // stays in logical units: 74 x 20 at a ratio of 2 gives 148 x 40 real pixels.
    QPixmap pixmap(QSize(w, h) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (!icon.isNull())
        icon.paint(&p, QRect(QPoint(0, (h - iconSz.height()) / 2), iconSz));
    p.setFont(f);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(iconSz.width() + gap, 0, w - iconSz.width() - gap, h),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, node->Text());
    return pixmap;
}

// Replaces Qt's own startDrag() without calling it, so Qt never removes the dragged row after a
// move; changing the tree is left to whoever handles OnDragDrop.
void TGroupTreeView::startDrag(Qt::DropActions) {
    auto* node = static_cast<TTreeNode*>(currentItem());
    if (!node)
        return;
    // The dragged node is the selected node by the time anybody hears of the drag.
    if (Selected() != node)
        Select(node);
    auto* mime = new QMimeData;
    // The payload is the node's position in tree order as decimal text, such as "7". It holds only
    // as long as the tree's structure stays as it was when the drag began.
    mime->setData(QString::fromLatin1(NodeMimeType), QByteArray::number(AbsoluteIndexOf(node)));
    DragSource::Mark(mime, this);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap pixmap = DragPixmap(node);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(8, pixmap.height() / 2));
    // Blocks in a nested event loop until the drag ends, so the drag and drop handlers below run
    // inside this call. Both actions are offered whatever the caller supports, with move as the
    // default.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Clears the highlight however the drag ended, a cancelled one included.
    SetDropTarget(nullptr);
}

void TGroupTreeView::mousePressEvent(QMouseEvent* event) {
    // The item view would scroll the pressed node into view a moment after the press, also
    // while the button is still held: the node then moves from under the pointer, and the drag
    // that follows carries a node the pointer no longer shows (the one above the node under
    // it). Here the press scrolls nothing; the release does it (see mouseReleaseEvent).
    FClickScroll.stop();
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    QTreeWidget::mousePressEvent(event);
    setAutoScroll(scrolls);
}

void TGroupTreeView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (hasAutoScroll() && event->button() == Qt::LeftButton && currentIndex().isValid())
        FClickScroll.start(QApplication::doubleClickInterval() + 100, this);
}

void TGroupTreeView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != FClickScroll.timerId()) {
        QTreeWidget::timerEvent(event);
        return;
    }
    FClickScroll.stop();
    if (QApplication::mouseButtons() == Qt::NoButton && currentIndex().isValid())
        scrollTo(currentIndex());
}

void TGroupTreeView::SetDropTarget(TTreeNode* node) {
    // Drag moves arrive in quick succession; repainting only on a change of target avoids needless
    // work. The whole viewport is updated because the old and the new row both change.
    if (node == FDropTarget)
        return;
    FDropTarget = node;
    viewport()->update();
}

// Shared by enter and move. The answer is kept in FDropAccepted, which dropEvent() relies on for
// drags from inside the program instead of asking again.
void TGroupTreeView::DragOverAt(QDropEvent* event, TDragState state) {
    const QPoint pos = event->position().toPoint();
    FDragPos = pos;
    QObject* source = DragSource::Of(event);
    FDragSource = source;
    if (!source) {
        // From another program: files from a file manager, decided on the drop.
        FDropAccepted = event->mimeData() && event->mimeData()->hasUrls();
        if (FDropAccepted)
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    // Scroll when the pointer rests near the top or bottom edge.
    const int edge = qMax(8, fontMetrics().height());
    // One step per event, before the signal and the hit test, so that both see the rows where they
    // now stand. With an edge of 17 in a viewport 300 high, y from 0 to 16 scrolls up and y from
    // 284 on scrolls down.
    if (pos.y() < edge)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pos.y() > viewport()->height() - edge)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The answer starts as true only when somebody listens, and a listener may then refuse by
    // clearing it. With no listener it stays false and the drag is refused.
    bool accept = isSignalConnected(QMetaMethod::fromSignal(&TGroupTreeView::OnDragOver));
    Q_EMIT OnDragOver(this, source, pos.x(), pos.y(), state, accept);
    FDropAccepted = accept;
    if (accept) {
        // Below the last row this is nil: the drag is still accepted there, with no row
        // highlighted.
        SetDropTarget(GetNodeAt(pos.x(), pos.y()));
        event->acceptProposedAction();
    } else {
        SetDropTarget(nullptr);
        // A refused entry still follows the drag: the next position may be accepted.
        if (state == TDragState::dsDragEnter)
            event->acceptProposedAction();
        else
            event->ignore();
    }
}

void TGroupTreeView::dragEnterEvent(QDragEnterEvent* event) {
    DragOverAt(event, TDragState::dsDragEnter);
}

void TGroupTreeView::dragMoveEvent(QDragMoveEvent* event) {
    DragOverAt(event, TDragState::dsDragMove);
}

void TGroupTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    SetDropTarget(nullptr);
    FDropAccepted = false;
    event->accept();
    // A leave carries neither source nor position: report those of the last move.
    if (QObject* source = FDragSource) {
        // Cleared before the signal so that one leave is reported once. The source is a QPointer,
        // so an object destroyed during the drag reads as nil and nothing is sent. The handler's
        // answer is not used here.
        FDragSource = nullptr;
        bool accept = false;
        Q_EMIT OnDragOver(this, source, FDragPos.x(), FDragPos.y(), TDragState::dsDragLeave,
                          accept);
    }
}

void TGroupTreeView::dropEvent(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    QObject* source = DragSource::Of(event);
    FDragSource = nullptr;
    // The drag state is reset before any signal goes out, so a handler that repaints the tree or
    // opens a dialog finds no stale highlight.
    SetDropTarget(nullptr);
    if (!source) {
        bool accepted = false;
        // For an outside drop the handler's answer decides, not FDropAccepted, which only said
        // that the data held URLs.
        Q_EMIT OnExternalDrop(event->mimeData(), accepted);
        if (accepted)
            event->acceptProposedAction();
        else
            event->ignore();
        FDropAccepted = false;
        return;
    }
    // Copied and reset first, so the answer to this drag cannot carry over into the next one.
    const bool accepted = FDropAccepted;
    FDropAccepted = false;
    if (!accepted) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT OnDragDrop(this, source, pos.x(), pos.y());
}

bool TGroupTreeView::viewportEvent(QEvent* event) {
    // Goes straight to the scroll area's handler, past the item view's, which would update the
    // whole viewport.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        return QAbstractScrollArea::viewportEvent(event);
    return QTreeWidget::viewportEvent(event);
}

void TGroupTreeView::focusInEvent(QFocusEvent* event) {
    Palette::FocusChange(this, [&] { QTreeWidget::focusInEvent(event); });
    Accessible::CurrentItemFocused(this);
}

void TGroupTreeView::focusOutEvent(QFocusEvent* event) {
    Palette::FocusChange(this, [&] { QTreeWidget::focusOutEvent(event); });
}

void TGroupTreeView::keyPressEvent(QKeyEvent* event) {
    if (ViewKeys::IsCopyInsert(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TGroupTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (FDropTarget && index == indexFromItem(FDropTarget)) {
        // The option is const, so a copy carries the selected look; the tree's real selection is
        // not touched.
        QStyleOptionViewItem marked(option);
        marked.state |= QStyle::State_Selected;
        QTreeWidget::drawRow(painter, marked, index);
        return;
    }
    QTreeWidget::drawRow(painter, option, index);
}
