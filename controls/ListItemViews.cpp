// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list's four item views: the drag they start, the empty-state text they paint,
// the keys they pass by, the layout of a long list in batches and the selection of whole rows.
#include "controls/ListViewImpl.h"

#include "controls/ListAccessible.h"
#include "controls/ListPanes.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/ViewKeys.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int ColumnWidth = 150;
constexpr int LayoutBatch = 65536;

void SetCommonSettings(QAbstractItemView* view) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    // Drops are taken by the list itself (see eventFilter), never by the view.
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDropIndicatorShown(false);
    // names and paths show the characters that steer the direction of text as marks
    if (!dynamic_cast<TShownTextDelegate*>(view->itemDelegate()))
        view->setItemDelegate(new TShownTextDelegate(view));
    // the selection stays marked while another control has the focus, in the inactive
    // selection colour
    Palette::FollowFocus(view);
}

// Qt's drag start asks for every selected index and looks at each one's place: a drag of a
// whole long list would take seconds. The list's views start it from the selection's ranges
// and picture only the selected items in sight.
template <typename View> class TDragView : public View {
public:
    explicit TDragView(TShortcutListView* owner) : View(owner), FList(owner) {}

    // A new layout when the view next shows or paints.
    void LayOutAgain() { this->scheduleDelayedItemsLayout(); }

protected:
    // Qt's item views repaint their whole viewport at every change of the window's activation.
    // The program's views show the activation only through the palette's colour groups (the
    // selection follows the keyboard focus, which comes with focus events of its own), so the
    // viewport's own handling is enough: as every widget, it repaints when its palette's
    // active and inactive colours differ, and keeps its picture when they are the same.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
            return QAbstractScrollArea::viewportEvent(event);
        return View::viewportEvent(event);
    }

    // Without rows the list's empty-state text, if any, in the placeholder colour.
    void paintEvent(QPaintEvent* event) override {
        View::paintEvent(event);
        const QString text = FList->EmptyText();
        if (text.isEmpty() || (this->model() && this->model()->rowCount() > 0))
            return;
        QPainter painter(this->viewport());
        const QPalette& pal = this->palette();
        // the placeholder colour as it shows on the base (it may be translucent), readable
        const QColor base = pal.color(QPalette::Base);
        const QColor grey = pal.color(QPalette::PlaceholderText);
        const float a = grey.alphaF();
        painter.setPen(
            Palette::Readable(QColor::fromRgbF(grey.redF() * a + base.redF() * (1 - a),
                                               grey.greenF() * a + base.greenF() * (1 - a),
                                               grey.blueF() * a + base.blueF() * (1 - a)),
                              base));
        painter.drawText(this->viewport()->rect().adjusted(16, 16, -16, -16),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }

    // The selection's colours follow the focus; a focus change repaints only the rows it changes.
    void focusInEvent(QFocusEvent* event) override {
        Palette::FocusChange(this, [&] { View::focusInEvent(event); });
        Accessible::CurrentItemFocused(this);
    }
    void focusOutEvent(QFocusEvent* event) override {
        Palette::FocusChange(this, [&] { View::focusOutEvent(event); });
    }

    // Ctrl+Ins is the window's "add a group"; the views would take it for Copy as well and put
    // the current item's text on the clipboard.
    void keyPressEvent(QKeyEvent* event) override {
        if (ViewKeys::IsCopyInsert(event)) {
            event->accept();
            return;
        }
        View::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        FPressed =
            event->position().toPoint() + QPoint(this->horizontalOffset(), this->verticalOffset());
        View::mousePressEvent(event);
    }

    void startDrag(Qt::DropActions supportedActions) override {
        if (!this->selectionModel() || !this->selectionModel()->hasSelection())
            return;
        QMimeData* mime = FList->SelectionMimeData();
        if (!mime)
            return;
        QRect rect;
        const QPixmap pixmap = Picture(&rect);
        rect.adjust(this->horizontalOffset(), this->verticalOffset(), 0, 0);
        auto* drag = new QDrag(this);
        drag->setPixmap(pixmap);
        drag->setMimeData(mime);
        drag->setHotSpot(FPressed - rect.topLeft());
        Qt::DropAction defaultAction = Qt::IgnoreAction;
        if (this->defaultDropAction() != Qt::IgnoreAction &&
            (supportedActions & this->defaultDropAction()))
            defaultAction = this->defaultDropAction();
        else if (supportedActions & Qt::CopyAction)
            defaultAction = Qt::CopyAction;
        // The model removes no rows: a move is the drop target's work.
        drag->exec(supportedActions, defaultAction);
    }

protected:
    // The first and last row with a place in the viewport: items are placed in row order, so
    // those in sight are one run of rows, found by halving.
    std::pair<int, int> RowsInSight() const {
        QAbstractItemModel* model = this->model();
        const int rows = model ? model->rowCount() : 0;
        const QRect port = this->viewport()->rect();
        const auto* list = qobject_cast<const QListView*>(this);
        const bool sideways = list && list->isWrapping() && list->flow() == QListView::TopToBottom;
        // (an item not laid out yet has no place and counts as after the viewport)
        auto before = [&](int row) {
            const QRect r = this->visualRect(model->index(row, 0));
            return r.isValid() && (sideways ? r.right() < 0 : r.bottom() < 0);
        };
        auto after = [&](int row) {
            const QRect r = this->visualRect(model->index(row, 0));
            return !r.isValid() || (sideways ? r.left() > port.right() : r.top() > port.bottom());
        };
        int lo = 0, hi = rows;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        const int first = lo;
        hi = rows;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (after(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return {first, lo - 1};
    }

private:
    // The selected items in sight, painted as selected, and the rectangle they take.
    QPixmap Picture(QRect* rect) const {
        QAbstractItemModel* model = this->model();
        const QRect port = this->viewport()->rect();
        const auto [first, last] = RowsInSight();
        std::vector<std::pair<QRect, QModelIndex>> pairs;
        for (const QItemSelectionRange& range : this->selectionModel()->selection()) {
            const int top = std::max(range.top(), first), bottom = std::min(range.bottom(), last);
            for (int row = top; row <= bottom; ++row)
                for (int column = range.left(); column <= range.right(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    const QRect r = this->visualRect(index);
                    if (r.intersects(port)) {
                        pairs.emplace_back(r, index);
                        *rect |= r;
                    }
                }
        }
        if (pairs.empty())
            return {};
        const QRect clipped = *rect & port;
        rect->setLeft(clipped.left());
        rect->setRight(clipped.right());
        const QWindow* window = this->window()->windowHandle();
        const qreal scale = window ? window->devicePixelRatio() : qreal(1);
        QPixmap pixmap(rect->size() * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QStyleOptionViewItem option;
        this->initViewItemOption(&option);
        option.state |= QStyle::State_Selected;
        for (const auto& [r, index] : pairs) {
            option.rect = r.translated(-rect->topLeft());
            this->itemDelegateForIndex(index)->paint(&painter, option, index);
        }
        return pixmap;
    }

    TShortcutListView* FList;
    QPoint FPressed;
};

// The icon, small-icon and list views lay a long list out in batches (see MakeListView). What
// needs the place of an item not laid out yet (a key, a click, a rectangle) first finishes the
// layout. The region a selection change repaints is found among the items in sight only.
class TListStyleView : public TDragView<TListPane> {
public:
    using TDragView::TDragView;

    // The layout finished at least as far as `row` (every row when -1).
    void FinishLayout(int row = -1) {
        const int rows = model() ? model()->rowCount() : 0;
        if (rows == 0)
            return;
        if (row < 0 || row >= rows)
            row = rows - 1;
        if (rectForIndex(model()->index(row, 0)).isValid())
            return;
        setLayoutMode(SinglePass);
        doItemsLayout();
        setLayoutMode(Batched);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        FinishLayout();
        TDragView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        FinishLayout();
        TDragView::mousePressEvent(event);
    }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
        FinishLayout();
        TDragView::setSelection(rect, command);
    }

    QRegion visualRegionForSelection(const QItemSelection& selection) const override {
        const auto [first, last] = RowsInSight();
        QRegion region;
        const QRect port = viewport()->rect();
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid() || range.left() > modelColumn() || range.right() < modelColumn())
                continue;
            const int top = std::max(range.top(), first), bottom = std::min(range.bottom(), last);
            for (int row = top; row <= bottom; ++row) {
                const QRect r = visualRect(model()->index(row, modelColumn()));
                if (port.intersects(r))
                    region += r;
            }
        }
        return region;
    }
};

// The table view selects whole rows of a flat list: select-all and a rectangle (Shift+End, a
// drag of the rubber band) become one range of rows instead of a range a row.
class TReportView : public TDragView<TReportPane> {
public:
    using TDragView::TDragView;

    void selectAll() override {
        const int rows = model() ? model()->rowCount() : 0;
        if (!selectionModel() || rows == 0 || selectionMode() == SingleSelection ||
            selectionMode() == NoSelection)
            return;
        selectionModel()->select(
            QItemSelection(model()->index(0, 0),
                           model()->index(rows - 1, model()->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

protected:
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
        if (!selectionModel() || rect.isNull())
            return;
        executeDelayedItemsLayout();
        const int rows = model()->rowCount();
        const QPoint tl(isRightToLeft() ? qMax(rect.left(), rect.right())
                                        : qMin(rect.left(), rect.right()),
                        qMin(rect.top(), rect.bottom()));
        const QPoint br(isRightToLeft() ? qMin(rect.left(), rect.right())
                                        : qMax(rect.left(), rect.right()),
                        qMax(rect.top(), rect.bottom()));
        QModelIndex topLeft = indexAt(tl);
        QModelIndex bottomRight = indexAt(br);
        if (!topLeft.isValid() && !bottomRight.isValid()) {
            if (command & QItemSelectionModel::Clear)
                selectionModel()->clear();
            return;
        }
        if (rows == 0)
            return;
        const int top = topLeft.isValid() ? topLeft.row() : 0;
        const int bottom = bottomRight.isValid() ? bottomRight.row() : rows - 1;
        selectionModel()->select(
            QItemSelection(model()->index(std::min(top, bottom), 0),
                           model()->index(std::max(top, bottom), model()->columnCount() - 1)),
            command | QItemSelectionModel::Rows);
    }
};

} // namespace

namespace ListViewParts {

QListView* MakeListView(TShortcutListView* owner, TViewStyle style) {
    auto* view = new TListStyleView(owner);
    view->setUniformItemSizes(true);
    view->setResizeMode(QListView::Adjust);
    // A long list is laid out in batches, the first one at once and the rest between events:
    // the window stays answering while the last items find their places.
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(LayoutBatch);
    view->setSelectionRectVisible(true);
    switch (style) {
    case TViewStyle::vsIcon:
        // Icons above wrapped captions on an automatically arranged grid.
        view->setViewMode(QListView::IconMode);
        view->setIconSize(QSize(32, 32));
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        view->setWordWrap(true);
        view->setTextElideMode(Qt::ElideRight);
        view->setItemDelegate(NewIconCellDelegate(view));
        break;
    case TViewStyle::vsSmallIcon:
        // Small icons with the caption on the right, rows filled from left to right.
        view->setViewMode(QListView::ListMode);
        view->setIconSize(QSize(16, 16));
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        break;
    default:
        // Columns filled from top to bottom.
        view->setViewMode(QListView::ListMode);
        view->setIconSize(QSize(16, 16));
        view->setFlow(QListView::TopToBottom);
        view->setWrapping(true);
        break;
    }
    // The view mode sets its own movement; items always stay where the list arranges them.
    view->setMovement(QListView::Static);
    SetCommonSettings(view);
    return view;
}

QTreeView* MakeReportView(TShortcutListView* owner) {
    auto* view = new TReportView(owner);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSortingEnabled(false);
    view->setIconSize(QSize(16, 16));
    view->header()->setStretchLastSection(false);
    // a click on a column header sorts by that column, a second one reverses it
    view->header()->setSectionsClickable(true);
    view->header()->setSortIndicatorShown(false);
    view->header()->setDefaultSectionSize(ColumnWidth);
    SetCommonSettings(view);
    return view;
}

void LayOutAgain(QAbstractItemView* view) {
    if (auto* list = dynamic_cast<TListStyleView*>(view))
        list->LayOutAgain();
    else
        static_cast<TReportView*>(view)->LayOutAgain();
}

void FinishLayout(QAbstractItemView* view, int row) {
    if (auto* list = dynamic_cast<TListStyleView*>(view))
        list->FinishLayout(row);
}

} // namespace ListViewParts
