// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListView.h"
#include "controls/DragSource.h"

#include "controls/Accessible.h"
#include "controls/ImageList.h"
#include "controls/ListAccessible.h"
#include "controls/ListModel.h"
#include "controls/ListPanes.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/ViewKeys.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <stdexcept>

const char* const TShortcutListView::ItemsMimeType = "application/x-ferlax-shortcuts";

struct TShortcutListView::TImpl {
    TListModel* Model = nullptr;
    QItemSelectionModel* Selection = nullptr;
    std::array<QAbstractItemView*, 4> Views{}; // by view style
    TViewStyle Style = TViewStyle::vsIcon;
    TImageList* Large = nullptr;
    TImageList* Small = nullptr;
    bool SortChosen = false; // a column header was clicked
    std::function<void()> PendingFill;
    QString EmptyText;
    std::array<QString, 4> Descriptions; // the views' own, while the empty-state text shows
};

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

constexpr int IconCaptionLineCount = 2;

// The large-icon cell: the picture at the top, centred, and below it the caption over its two
// lines, each line centred, the first line always right under the picture.
class TIconCellDelegate : public TShownTextDelegate {
public:
    using TShownTextDelegate::TShownTextDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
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
        int used = 0;
        for (const QString& line : lines)
            used = qMax(used, fm.horizontalAdvance(line));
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
            if (selected)
                painter->fillRect(textRect, opt.palette.brush(group, QPalette::Highlight));
            painter->setFont(opt.font);
            // (the caption of a shortcut whose file is missing has its greyed colour as the
            // text colour, from the model)
            painter->setPen(
                opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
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
            focus.rect = lines.isEmpty() ? iconRect : textRect;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }
};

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
        view->setItemDelegate(new TIconCellDelegate(view));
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

QSize IconGrid(const QFontMetrics& fm) {
    const int width = qMax(76, fm.averageCharWidth() * 13);
    return QSize(width, 32 + 6 + 2 * fm.lineSpacing() + 8);
}

} // namespace

int TShortcutListView::IconCaptionWidth(int cellWidth) {
    return qMax(0, cellWidth - 4);
}

QStringList TShortcutListView::IconCaptionLines(const QString& caption, const QFont& font,
                                                int width) {
    QString text = caption;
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
        lines << text.mid(start, line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (start < text.size()) {
        // The last line takes the rest, cut with an ellipsis where it is too long.
        const QFontMetrics fm(font);
        lines << fm.elidedText(text.mid(start).trimmed(), Qt::ElideRight, width);
    }
    lines.removeAll(QString());
    return lines;
}

// --- TListItem ---------------------------------------------------------------------------------

void TListItem::SetCaption(const QString& caption) {
    FCaption = caption;
    if (FOwner) {
        FOwner->FImpl->Model->CaptionChanged(this);
        FOwner->EmitChange();
    }
}

bool TListItem::Selected() const {
    if (!FOwner || !FOwner->FImpl->Selection->hasSelection())
        return false;
    TListModel* model = FOwner->FImpl->Model;
    model->Commit();
    return FOwner->FImpl->Selection->isSelected(model->IndexOf(this));
}

void TListItem::SetSelected(bool selected) {
    if (!FOwner)
        return;
    TListModel* model = FOwner->FImpl->Model;
    model->Commit();
    const QModelIndex index = model->IndexOf(this);
    if (!index.isValid())
        return;
    FOwner->FImpl->Selection->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                   QItemSelectionModel::Rows);
}

int TListItem::Index() const {
    if (FOwner)
        FOwner->FImpl->Model->Commit();
    return FIndex;
}

// --- TShortcutListView -------------------------------------------------------------------------

TShortcutListView::TShortcutListView(QWidget* owner)
    : QWidget(owner), FImpl(std::make_unique<TImpl>()) {
    Accessible::InstallFactory(); // one screen-reader item per shortcut in every view
    FImpl->Model = new TListModel(this);
    FImpl->Model->SetFont(font());
    FImpl->Selection = new QItemSelectionModel(FImpl->Model, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FImpl->Views[0] = MakeListView(this, TViewStyle::vsIcon);
    FImpl->Views[1] = MakeListView(this, TViewStyle::vsSmallIcon);
    FImpl->Views[2] = MakeListView(this, TViewStyle::vsList);
    FImpl->Views[3] = MakeReportView(this);
    static const char* const names[] = {"ListViewIcon", "ListViewSmallIcon", "ListViewList",
                                        "ListViewReport"};
    for (int i = 0; i < 4; ++i) {
        QAbstractItemView* view = FImpl->Views[size_t(i)];
        view->setObjectName(QString::fromLatin1(names[i]));
        view->setModel(FImpl->Model);
        QItemSelectionModel* own = view->selectionModel();
        view->setSelectionModel(FImpl->Selection);
        delete own;
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid())
                Q_EMIT OnDblClick(this);
        });
        layout->addWidget(view);
        view->setVisible(i == 0);
    }
    setFocusProxy(FImpl->Views[0]);
    QHeaderView* header = static_cast<QTreeView*>(FImpl->Views[3])->header();
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const bool again = section == SortColumn() && FImpl->SortChosen;
        const Qt::SortOrder order =
            again && SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        FImpl->SortChosen = true;
        SortBy(section, order);
    });
    UpdateItemSizes();
    // the empty-state text ends with the first row
    connect(FImpl->Model, &QAbstractItemModel::rowsInserted, this,
            [this] { SetEmptyText(QString()); });
    connect(FImpl->Selection, &QItemSelectionModel::selectionChanged, this,
            &TShortcutListView::EmitChange);
    connect(FImpl->Selection, &QItemSelectionModel::currentChanged, this,
            &TShortcutListView::EmitChange);
}

TShortcutListView::~TShortcutListView() {
    // The views go first, while the model and the selection they use still exist.
    for (QAbstractItemView*& view : FImpl->Views) {
        delete view;
        view = nullptr;
    }
    FImpl->Selection->disconnect(this);
}

void TShortcutListView::EmitChange() {
    TListItem* item = nullptr;
    const QModelIndex current = FImpl->Selection->currentIndex();
    if (current.isValid() && current.row() < FImpl->Model->rowCount())
        item = FImpl->Model->At(current.row());
    Q_EMIT OnChange(this, item);
}

void TShortcutListView::SetViewStyle(TViewStyle style) {
    const int next = int(style);
    if (next < 0 || next > 3 || style == FImpl->Style)
        return;
    QAbstractItemView* old = ActiveView();
    const bool hadFocus = old->hasFocus();
    FImpl->Style = style;
    FImpl->Model->SetStyle(style);
    QAbstractItemView* view = ActiveView();
    setFocusProxy(view);
    // The view is laid out once, as it shows: its pictures and item sizes are those of its style.
    if (auto* list = dynamic_cast<TListStyleView*>(view))
        list->LayOutAgain();
    else
        static_cast<TReportView*>(view)->LayOutAgain();
    view->setVisible(true);
    old->setVisible(false);
    if (!view->isVisible())
        view->doItemsLayout();
    const QModelIndex current = FImpl->Selection->currentIndex();
    if (auto* list = dynamic_cast<TListStyleView*>(view); list && current.isValid())
        list->FinishLayout(current.row());
    if (hadFocus)
        view->setFocus();
    if (FImpl->Selection->currentIndex().isValid())
        view->scrollTo(FImpl->Selection->currentIndex());
}

TViewStyle TShortcutListView::ViewStyle() const {
    return FImpl->Style;
}

void TShortcutListView::SetLargeImages(TImageList* images) {
    FImpl->Large = images;
    FImpl->Model->SetImages(FImpl->Large, FImpl->Small);
    if (images)
        static_cast<QListView*>(FImpl->Views[0])->setIconSize(images->Size());
    UpdateItemSizes();
}

TImageList* TShortcutListView::LargeImages() const {
    return FImpl->Large;
}

TImageList* TShortcutListView::SmallImages() const {
    return FImpl->Small;
}

void TShortcutListView::SetSmallImages(TImageList* images) {
    FImpl->Small = images;
    FImpl->Model->SetImages(FImpl->Large, FImpl->Small);
    if (images)
        for (int i = 1; i < 4; ++i)
            FImpl->Views[size_t(i)]->setIconSize(images->Size());
    UpdateItemSizes();
}

void TShortcutListView::UpdateItemSizes() {
    const QFontMetrics fm(font());
    auto* icons = static_cast<QListView*>(FImpl->Views[0]);
    QSize grid = IconGrid(fm);
    if (FImpl->Large)
        grid = grid.expandedTo(QSize(FImpl->Large->Size().width() + 24,
                                     FImpl->Large->Size().height() + 14 + 2 * fm.lineSpacing()));
    icons->setGridSize(grid);
    FImpl->Model->SetIconCell(grid - QSize(4, 4));
}

TListItem* TShortcutListView::AddItem() {
    FImpl->PendingFill = nullptr;
    return FImpl->Model->Add();
}

void TShortcutListView::Clear() {
    FImpl->PendingFill = nullptr;
    const bool hadSelection = FImpl->Selection->hasSelection();
    FImpl->Model->Clear();
    if (hadSelection)
        Q_EMIT OnChange(this, nullptr);
}

void TShortcutListView::SetPendingFill(std::function<void()> fill) {
    FImpl->PendingFill = std::move(fill);
}

void TShortcutListView::RunPendingFill() const {
    if (!FImpl->PendingFill)
        return;
    const std::function<void()> fill = std::move(FImpl->PendingFill);
    FImpl->PendingFill = nullptr;
    try {
        fill();
    } catch (const std::exception& e) {
        // the list stays empty; the window's next fill tries again
        qWarning("Filling the shortcut list failed: %s", e.what());
    }
}

void TShortcutListView::SetRows(TListRows&& rows) {
    FImpl->PendingFill = nullptr;
    const bool hadSelection = FImpl->Selection->hasSelection();
    FImpl->Selection->clear();
    FImpl->Model->SetRows(std::move(rows));
    if (hadSelection)
        Q_EMIT OnChange(this, nullptr);
}

void TShortcutListView::InsertRows(TListRows&& rows) {
    FImpl->Model->InsertRows(std::move(rows));
}

bool TShortcutListView::UpdateRow(int stateIndex, int imageIndex, const QString& caption,
                                  const QString& notes, const QString& path) {
    const bool found = FImpl->Model->UpdateRow(stateIndex, imageIndex, caption, notes, path);
    if (found)
        EmitChange();
    return found;
}

int TShortcutListView::RemoveRows(const QList<int>& stateIndexes) {
    const int removed = FImpl->Model->RemoveRows(stateIndexes);
    if (removed > 0)
        EmitChange();
    return removed;
}

QList<int> TShortcutListView::StateIndexes() const {
    RunPendingFill();
    FImpl->Model->Commit();
    QList<int> out;
    out.reserve(FImpl->Model->Count());
    for (int r = 0; r < FImpl->Model->Count(); ++r)
        out.append(FImpl->Model->IdAt(r));
    return out;
}

std::optional<int> TShortcutListView::MaxStateIndex(int except) const {
    RunPendingFill();
    FImpl->Model->Commit();
    return FImpl->Model->MaxId(except);
}

std::vector<std::pair<int, int>> TShortcutListView::SelectedSpans() const {
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : FImpl->Selection->selection())
        if (range.isValid() && range.left() == 0)
            spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    // overlapping and touching runs become one
    size_t kept = 0;
    for (const auto& span : spans) {
        if (kept > 0 && span.first <= spans[kept - 1].second + 1)
            spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
        else
            spans[kept++] = span;
    }
    spans.resize(kept);
    return spans;
}

int TShortcutListView::IndexOfStateIndex(int stateIndex) const {
    RunPendingFill();
    FImpl->Model->Commit();
    return FImpl->Model->RowOfId(stateIndex);
}

QList<int> TShortcutListView::SelectedStateIndexes() const {
    RunPendingFill();
    QList<int> out;
    if (!FImpl->Selection->hasSelection())
        return out;
    FImpl->Model->Commit();
    for (const auto& [first, last] : SelectedSpans())
        for (int r = first; r <= last; ++r)
            out.append(FImpl->Model->IdAt(r));
    return out;
}

QList<TListItem*> TShortcutListView::SelectedItems() const {
    RunPendingFill();
    QList<TListItem*> out;
    if (!FImpl->Selection->hasSelection())
        return out;
    FImpl->Model->Commit();
    for (const auto& [first, last] : SelectedSpans())
        for (int r = first; r <= last; ++r)
            out.append(FImpl->Model->At(r));
    return out;
}

void TShortcutListView::SelectStateIndexes(const QList<int>& stateIndexes) {
    RunPendingFill();
    if (stateIndexes.isEmpty())
        return;
    TListModel* model = FImpl->Model;
    model->Commit();
    QItemSelection selection;
    for (const auto& [first, last] : model->RunsOfIds(stateIndexes))
        selection.append(QItemSelectionRange(model->index(first, 0), model->index(last, 0)));
    if (!selection.isEmpty())
        FImpl->Selection->select(selection,
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QMimeData* TShortcutListView::SelectionMimeData() const {
    RunPendingFill();
    FImpl->Model->Commit();
    return FImpl->Model->MimeDataOfRows(SelectedSpans());
}

void TShortcutListView::SortBy(int column, Qt::SortOrder order) {
    FImpl->Model->SortBy(column, order);
    QHeaderView* header = static_cast<QTreeView*>(FImpl->Views[3])->header();
    header->setSortIndicatorShown(FImpl->SortChosen);
    header->setSortIndicator(column, order);
    if (FImpl->Selection->currentIndex().isValid())
        ActiveView()->scrollTo(FImpl->Selection->currentIndex());
}

int TShortcutListView::SortColumn() const {
    return FImpl->Model->SortColumn();
}

Qt::SortOrder TShortcutListView::SortOrder() const {
    return FImpl->Model->SortOrder();
}

QList<int> TShortcutListView::SetTargetMarks(const QVector<TTargetMark>& marks) {
    FImpl->Model->Commit();
    const QList<qint32> changed = FImpl->Model->SetTargetMarks(marks);
    return QList<int>(changed.begin(), changed.end());
}

bool TShortcutListView::TargetMissing(int stateIndex) const {
    return FImpl->Model->TargetMissing(stateIndex);
}

QVector<QPair<int, QString>> TShortcutListView::RowTargets(int from, int count) const {
    RunPendingFill();
    TListModel* model = FImpl->Model;
    model->Commit();
    QVector<QPair<int, QString>> out;
    const int end = qMin(model->Count(), from + count);
    out.reserve(qMax(0, end - from));
    for (int r = qMax(0, from); r < end; ++r)
        out.append({model->IdAt(r), model->Text(r, 2)});
    return out;
}

QVector<QPair<int, quint32>> TShortcutListView::RowTargetHashes(int from, int count) const {
    RunPendingFill();
    TListModel* model = FImpl->Model;
    model->Commit();
    QVector<QPair<int, quint32>> out;
    const int end = qMin(model->Count(), from + count);
    out.reserve(qMax(0, end - from));
    for (int r = qMax(0, from); r < end; ++r)
        out.append({model->IdAt(r), model->PathHashAt(r)});
    return out;
}

int TShortcutListView::FirstShownRow() const {
    QAbstractItemView* view = FImpl->Views[size_t(FImpl->Style)];
    if (!view->isVisible())
        return 0;
    const QModelIndex top = view->indexAt(QPoint(4, 4));
    return top.isValid() ? top.row() : 0;
}

void TShortcutListView::SetGroupColumn(bool shown) {
    const bool wasSorted = FImpl->Model->SortColumn() == 3;
    FImpl->Model->SetGroupColumn(shown);
    if (!shown && wasSorted) {
        QHeaderView* header = static_cast<QTreeView*>(FImpl->Views[3])->header();
        header->setSortIndicator(0, Qt::AscendingOrder);
    }
}

int TShortcutListView::Count() const {
    RunPendingFill();
    return FImpl->Model->Count();
}

TListItem* TShortcutListView::Item(int index) const {
    RunPendingFill();
    FImpl->Model->Commit();
    if (index < 0 || index >= FImpl->Model->Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FImpl->Model->At(index);
}

TListItem* TShortcutListView::Selected() const {
    RunPendingFill();
    if (!FImpl->Selection->hasSelection())
        return nullptr;
    FImpl->Model->Commit();
    int first = -1;
    for (const QItemSelectionRange& range : FImpl->Selection->selection())
        if (range.isValid() && range.left() == 0 && (first < 0 || range.top() < first))
            first = range.top();
    return first >= 0 ? FImpl->Model->At(first) : nullptr;
}

int TShortcutListView::SelCount() const {
    RunPendingFill();
    if (!FImpl->Selection->hasSelection())
        return 0;
    FImpl->Model->Commit();
    int count = 0;
    for (const auto& [first, last] : SelectedSpans())
        count += last - first + 1;
    return count;
}

void TShortcutListView::ClearSelection() {
    FImpl->Selection->clearSelection();
}

void TShortcutListView::SetEmptyText(const QString& text) {
    if (text == FImpl->EmptyText)
        return;
    // a screen reader hears the text first, then what the view says of itself
    for (size_t i = 0; i < FImpl->Views.size(); ++i) {
        QAbstractItemView* view = FImpl->Views[i];
        if (FImpl->EmptyText.isEmpty())
            FImpl->Descriptions[i] = view->accessibleDescription();
        const QString& own = FImpl->Descriptions[i];
        view->setAccessibleDescription(text.isEmpty()  ? own
                                       : own.isEmpty() ? text
                                                       : text + QLatin1Char(' ') + own);
        view->viewport()->update();
    }
    FImpl->EmptyText = text;
}

QString TShortcutListView::EmptyText() const {
    return FImpl->EmptyText;
}

QAbstractItemView* TShortcutListView::ActiveView() const {
    RunPendingFill();
    return FImpl->Views[size_t(FImpl->Style)];
}

void TShortcutListView::showEvent(QShowEvent* event) {
    FImpl->Model->Commit();
    QWidget::showEvent(event);
}

void TShortcutListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        FImpl->Model->SetFont(font());
        UpdateItemSizes();
    }
    QWidget::changeEvent(event);
}

bool TShortcutListView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // Drags of this program (shortcuts, groups) are never dropped on the list; drops from
    // outside it (files from a file manager) go to whoever handles OnExternalDrop.
    const bool external = DragSource::Of(drop) == nullptr;
    if (!external) {
        drop->ignore();
        return true;
    }
    if (type == QEvent::Drop) {
        bool accepted = false;
        Q_EMIT OnExternalDrop(drop->mimeData(), accepted);
        if (accepted)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    if (drop->mimeData() && drop->mimeData()->hasUrls())
        drop->acceptProposedAction();
    else
        drop->ignore();
    return true;
}
