// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Tree.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"

#include "controls/Accessible.h"
#include "controls/ImageList.h"
#include "controls/ListAccessible.h"
#include "core/Collation.h"
#include "core/Subtree.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

// Shows a tree of nodes with a single selection, and keeps node order, selection reports and
// expansion depth under its own control. Code that rebuilds, moves, deletes or sorts raises
// FChangeLock, so that passing selection states are not reported; EmitChangeIfNeeded otherwise
// compares Selected with FLastSelected and emits OnChange. Model signals clear FOrderValid, and
// Order then rebuilds the flat list of nodes when it is next asked for. Whole-tree walks use their
// own stacks instead of recursion, so a deep tree does not exhaust the call stack. Expansion stops
// at MaxExpandDepth, and FDepthLimitTold keeps OnDepthLimit from being emitted again.
const char* const TGroupTreeView::NodeMimeType = "application/x-ferlax-tree-node";

namespace {

// The longest node text that AssignItems copies, counted in UTF-16 units, not in visible
// characters.
constexpr int MaxCopiedText = 255;

// The first `count` characters of the text, never ending inside a surrogate pair.
QString CutText(const QString& text, int count) {
    if (text.size() <= count)
        return text;
    // With a count of 255 and a high surrogate at index 254, only 254 units are kept; half a pair
    // would not be a valid character.
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

bool IsInSubtree(const QTreeWidgetItem* root, const QTreeWidgetItem* item) {
    return ::IsInSubtree(root, item, [](const QTreeWidgetItem* p) { return p->parent(); });
}

// Every node of the subtree that is expanded, so that a move can show it as it was.
QList<QTreeWidgetItem*> ExpandedIn(QTreeWidgetItem* root) {
    QList<QTreeWidgetItem*> out;
    QList<QTreeWidgetItem*> stack{root};
    while (!stack.isEmpty()) {
        // A node is listed before its descendants, and the children of a collapsed node are
        // visited too, because they may be expanded themselves.
        QTreeWidgetItem* item = stack.takeLast();
        if (item->childCount() == 0)
            continue;
        if (item->isExpanded())
            out.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            stack.append(item->child(i));
    }
    return out;
}

// Frees nodes that belong to no tree, each with its subtree. A node frees its children in its
// destructor, one stack frame per level; here every node is freed after its children, first
// child first, so each destructor finds no children and its parent finds it at the front.
void FreeDetached(const QList<QTreeWidgetItem*>& nodes) {
    std::vector<QTreeWidgetItem*> order;
    std::vector<QTreeWidgetItem*> stack(nodes.begin(), nodes.end());
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        // For A with children B and C the order becomes A, C, B, and the reverse walk below frees
        // B, C, A.
        order.push_back(item);
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        delete *it;
}

} // namespace

// --- construction ------------------------------------------------------------------------------

TGroupTreeView::TGroupTreeView(QWidget* owner) : QTreeWidget(owner) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(19);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    // Order changes only through SortTree or a move; with Qt's own sorting on, inserted nodes
    // would be placed by the view.
    setSortingEnabled(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAutoScroll(true);
    // The selected node stays marked while another control has the focus, in the inactive
    // selection colour.
    Palette::FollowFocus(this);
    Accessible::InstallFactory();
    // names show the characters that steer the direction of text as marks
    setItemDelegate(new TShownTextDelegate(this));

    QAbstractItemModel* m = model();
    // AbsoluteIndexOf and NodeAt rely on this flag: a change of structure that did not clear it
    // would leave them reading a stale list, possibly with freed nodes.
    auto invalidate = [this] { FOrderValid = false; };
    connect(m, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(m, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(m, &QAbstractItemModel::rowsMoved, this, invalidate);
    connect(m, &QAbstractItemModel::layoutChanged, this, invalidate);
    connect(m, &QAbstractItemModel::modelReset, this, invalidate);
    // Nodes may also go without DeleteNode (clear, delete): forget them before they are gone.
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                // The rows are still in place at this signal, so the parent links that
                // ForgetNodesIn follows are intact; after the removal they would not be.
                for (int row = first; row <= last; ++row) {
                    const QTreeWidgetItem* gone = itemFromIndex(model()->index(row, 0, parent));
                    ForgetNodesIn(gone);
                }
            });
    // A reset takes every node, which the null argument stands for.
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ForgetNodesIn(nullptr); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TGroupTreeView::EmitChangeIfNeeded);
    // Every expansion passes here, the user's (button, keys, double click) and Qt's own
    // (scrolling to a hidden row) included.
    connect(this, &QTreeView::expanded, this, &TGroupTreeView::RefuseDeepExpansion);
}

void TGroupTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Calls QAbstractItemView directly, past QTreeView's override; the repaint for focus across
    // all columns is therefore done here, and the change is reported to accessibility by the call
    // at the end.
    QAbstractItemView::currentChanged(current, previous);
    if (allColumnsShowFocus())
        viewport()->update();
    Accessible::TreeCurrentChanged(this, current);
}

void TGroupTreeView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    // Also bypasses QTreeView's override, so the selection is reported to accessibility through
    // the call below alone.
    QAbstractItemView::selectionChanged(selected, deselected);
    Accessible::TreeSelectionChanged(this, selected, deselected);
}

TGroupTreeView::~TGroupTreeView() {
    // The base class destroys the nodes after this: nothing of this class may hear of it.
    model()->disconnect(this);
    selectionModel()->disconnect(this);
    ++FChangeLock;
    FDropTarget = nullptr;
    FLastSelected = nullptr;
    // Frees the nodes without recursion and leaves the base class an empty tree; its own
    // destruction of the nodes would go one stack frame deeper per level.
    DestroyAllNodes();
}

void TGroupTreeView::DestroyNode(QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent() ? node->parent() : invisibleRootItem();
    // The node is detached first and freed afterwards, so the model's removal signals run while
    // its subtree is still whole. Where takeChild returns null, nothing is freed.
    QTreeWidgetItem* taken = parent->takeChild(parent->indexOfChild(node));
    if (taken)
        FreeDetached({taken});
}

void TGroupTreeView::DestroyAllNodes() {
    FreeDetached(invisibleRootItem()->takeChildren());
}

// A top-level node has depth 0, and so does null. Counting ends at stopAt, so a result equal to
// stopAt means that deep or deeper: a node five levels down with stopAt 3 gives 3.
int TGroupTreeView::DepthOf(const QTreeWidgetItem* node, int stopAt) {
    int depth = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p && depth < stopAt;
         p = p->parent())
        ++depth;
    return depth;
}

void TGroupTreeView::RefuseDeepExpansion(const QModelIndex& index) {
    QTreeWidgetItem* item = itemFromIndex(index);
    // A node at depth MaxExpandDepth may be seen but not opened, so the deepest node that may be
    // expanded is at MaxExpandDepth - 1.
    if (!item || DepthOf(item) < MaxExpandDepth)
        return;
    // The expanded signal comes after the fact, so the expansion is undone here. This happens on
    // each attempt, while the message is held back once it has been given.
    collapse(index);
    if (FDepthLimitTold)
        return;
    FDepthLimitTold = true;
    Q_EMIT OnDepthLimit(this);
}

// Drops the stored pointers into the subtree, or into the whole tree when subtree is null, before
// the nodes are freed.
void TGroupTreeView::ForgetNodesIn(const QTreeWidgetItem* subtree) {
    if (FDropTarget && (!subtree || IsInSubtree(subtree, FDropTarget)))
        FDropTarget = nullptr;
    if (FLastSelected && (!subtree || IsInSubtree(subtree, FLastSelected))) {
        FLastSelected = nullptr;
        // Without this flag a lost selection could go unreported: FLastSelected is now null, which
        // equals the result of Selected in a tree with nothing selected.
        FSelectionLost = true;
    }
}

void TGroupTreeView::SetImages(TImageList* images) {
    FImages = images;
    // A null list keeps the previous icon size; the repaint below happens either way.
    if (images)
        setIconSize(images->Size());
    viewport()->update();
}

// --- tree order --------------------------------------------------------------------------------

const std::vector<TTreeNode*>& TGroupTreeView::Order() const {
    // The returned reference is to the cached list itself, so its contents hold only until the
    // next change of structure.
    if (FOrderValid)
        return FOrder;
    FOrder.clear();
    std::vector<QTreeWidgetItem*> stack;
    QTreeWidgetItem* root = invisibleRootItem();
    // Children are pushed last to first so that the first one is popped first. Top-level A with
    // children B and C, followed by D, gives A 0, B 1, C 2, D 3.
    for (int i = root->childCount() - 1; i >= 0; --i)
        stack.push_back(root->child(i));
    while (!stack.empty()) {
        auto* node = static_cast<TTreeNode*>(stack.back());
        stack.pop_back();
        // The position is stored in the node as well, which lets AbsoluteIndexOf answer without
        // searching the list.
        node->FOrderIndex = int(FOrder.size());
        FOrder.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.push_back(node->child(i));
    }
    FOrderValid = true;
    return FOrder;
}

int TGroupTreeView::NodeCount() const {
    // The first call after a structural change walks the whole tree; later calls read the cached
    // size.
    return int(Order().size());
}

TTreeNode* TGroupTreeView::FirstNode() const {
    return topLevelItemCount() > 0 ? static_cast<TTreeNode*>(topLevelItem(0)) : nullptr;
}

TTreeNode* TGroupTreeView::NodeAt(int absoluteIndex) const {
    const auto& order = Order();
    // Valid indexes run from 0 to NodeCount() - 1; anything else throws, whereas FirstNode returns
    // null for an empty tree.
    if (absoluteIndex < 0 || absoluteIndex >= int(order.size()))
        throw std::out_of_range("Invalid index");
    return order[size_t(absoluteIndex)];
}

int TGroupTreeView::AbsoluteIndexOf(const TTreeNode* node) const {
    if (!node || node->treeWidget() != this)
        return -1;
    // Order must run before FOrderIndex is read, because a rebuild is what assigns it. The
    // comparison with the list entry then rejects an index that does not belong to this node.
    const auto& order = Order();
    const int i = node->FOrderIndex;
    return i >= 0 && i < int(order.size()) && order[size_t(i)] == node ? i : -1;
}

// --- building ----------------------------------------------------------------------------------

TTreeNode* TGroupTreeView::AddChild(TTreeNode* parent, const QString& text) {
    auto* node = new TTreeNode;
    // The text is set before the node is attached, so whoever hears of the insertion already finds
    // the name. From then on the parent or the tree owns the node.
    node->SetText(text);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

TTreeNode* TGroupTreeView::Add(const QString& text) {
    return AddChild(nullptr, text);
}

void TGroupTreeView::AssignItems(const TGroupTreeView& other) {
    // Assigning a tree to itself would destroy the source before it was copied.
    if (&other == this)
        return;
    ++FChangeLock;
    // On leaving, whatever is selected becomes the new baseline, so replacing the contents emits
    // no OnChange and a later selection is compared with the right node.
    auto unlock = qScopeGuard([this] {
        --FChangeLock;
        FLastSelected = Selected();
        FSelectionLost = false;
    });
    FDropTarget = nullptr;
    DestroyAllNodes();
    FLastSelected = nullptr;
    // Copy level by level keeps every parent ahead of its children.
    std::vector<std::pair<const QTreeWidgetItem*, QTreeWidgetItem*>> stack;
    const QTreeWidgetItem* from = other.invisibleRootItem();
    stack.emplace_back(from, invisibleRootItem());
    while (!stack.empty()) {
        auto [source, target] = stack.back();
        stack.pop_back();
        QList<QTreeWidgetItem*> copies;
        copies.reserve(source->childCount());
        for (int i = 0; i < source->childCount(); ++i) {
            auto* s = static_cast<const TTreeNode*>(source->child(i));
            auto* copy = new TTreeNode;
            // Text and the three picture indexes are carried over; Bold and the expanded state are
            // not.
            copy->SetText(CutText(s->Text(), MaxCopiedText));
            copy->ImageIndex = s->ImageIndex;
            copy->SelectedIndex = s->SelectedIndex;
            copy->StateIndex = s->StateIndex;
            copies.append(copy);
        }
        // All children of one parent are inserted in a single call, so the model signals once per
        // parent instead of once per node.
        target->addChildren(copies);
        // copies[i] is the copy of source child i, so the two lists must keep the same order.
        // Childless nodes need no further step and are not pushed.
        for (int i = source->childCount() - 1; i >= 0; --i)
            if (source->child(i)->childCount() > 0)
                stack.emplace_back(source->child(i), copies[i]);
    }
}

void TGroupTreeView::DeleteNode(TTreeNode* node) {
    if (!node || node->treeWidget() != this)
        return;
    TTreeNode* selected = Selected();
    const bool losesSelection = selected && IsInSubtree(node, selected);
    TTreeNode* next = nullptr;
    // The successor is chosen while the siblings are still in place: the next one, else the
    // previous one, else the parent. Among A, B, C, deleting B selects C and deleting C selects B;
    // a lone top-level node leaves null.
    if (losesSelection) {
        QTreeWidgetItem* parent = node->parent() ? node->parent() : invisibleRootItem();
        const int i = parent->indexOfChild(node);
        if (i + 1 < parent->childCount())
            next = static_cast<TTreeNode*>(parent->child(i + 1));
        else if (i > 0)
            next = static_cast<TTreeNode*>(parent->child(i - 1));
        else
            next = node->Parent();
    }
    {
        // Qt may pick a current row of its own during the removal; the lock keeps that passing
        // choice from being reported.
        ++FChangeLock;
        auto unlock = qScopeGuard([this] { --FChangeLock; });
        if (FDropTarget && IsInSubtree(node, FDropTarget))
            FDropTarget = nullptr;
        // Cleared before the removal, so ForgetNodesIn finds no last selection to lose and does
        // not set FSelectionLost.
        if (losesSelection)
            FLastSelected = nullptr;
        DestroyNode(node);
        if (next) {
            // The successor may sit in a collapsed branch, so its ancestors are opened first, as
            // far as the depth limit allows.
            ExpandAncestors(next);
            selectionModel()->setCurrentIndex(indexFromItem(next),
                                              QItemSelectionModel::ClearAndSelect);
        }
    }
    // Emitted directly because EmitChangeIfNeeded would stay silent in an emptied tree, where old
    // and new are both null. The lock is already released, so a handler that changes the selection
    // is reported normally.
    if (losesSelection) {
        // The old selection is gone: report whatever is selected now (nil in an emptied tree).
        TTreeNode* now = Selected();
        FLastSelected = now;
        FSelectionLost = false;
        Q_EMIT OnChange(this, now);
    }
}

void TGroupTreeView::MoveNode(TTreeNode* node, TTreeNode* destination, TNodeAttachMode mode) {
    if (!node || node->treeWidget() != this)
        return;
    // A node placed under its own descendant would form a cycle cut off from the root.
    if (destination && IsInSubtree(node, destination))
        return;
    // With naAddChild the destination becomes the parent; with any other mode the node joins the
    // destination's siblings. A null destination means the top level in both cases.
    TTreeNode* newParent = mode == TNodeAttachMode::naAddChild
                               ? destination
                               : (destination ? destination->Parent() : nullptr);
    TTreeNode* selected = Selected();
    ++FChangeLock;
    // The same node stays selected across the move, so the baseline is restored to it and no
    // OnChange is emitted.
    auto unlock = qScopeGuard([this, selected] {
        --FChangeLock;
        FLastSelected = selected;
        FSelectionLost = false;
    });
    // Collected before the node is taken out, since the view forgets the expanded state of removed
    // rows.
    const QList<QTreeWidgetItem*> expanded = ExpandedIn(node);
    QTreeWidgetItem* oldParent = node->parent() ? node->parent() : invisibleRootItem();
    // takeChild does not free the node; it belongs to no tree until addChild puts it last among
    // its new siblings. Moving X beside Z in X, Y, Z gives Y, Z, X.
    oldParent->takeChild(oldParent->indexOfChild(node));
    (newParent ? static_cast<QTreeWidgetItem*>(newParent) : invisibleRootItem())->addChild(node);
    // Expansion is a state of the view, so it can be set only after the node is back in the tree.
    for (QTreeWidgetItem* item : expanded)
        item->setExpanded(true);
    if (newParent)
        newParent->setExpanded(true);
    // Taking the node out may have moved the selection, so the remembered node is selected again.
    if (selected)
        selectionModel()->setCurrentIndex(indexFromItem(selected),
                                          QItemSelectionModel::ClearAndSelect);
}

// --- selection ---------------------------------------------------------------------------------

TTreeNode* TGroupTreeView::Selected() const {
    // Reads the selection, not the current row: a current row can exist with nothing selected, as
    // after Select(nullptr).
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    return rows.isEmpty() ? nullptr : static_cast<TTreeNode*>(itemFromIndex(rows.first()));
}

void TGroupTreeView::Select(TTreeNode* node) {
    if (node && node->treeWidget() != this)
        return;
    if (!node) {
        selectionModel()->clearSelection();
        // The selectionChanged signal has usually reported already and this call then finds
        // nothing new; it matters when Qt sees no change but FSelectionLost is set.
        EmitChangeIfNeeded();
        return;
    }
    ExpandAncestors(node);
    selectionModel()->setCurrentIndex(indexFromItem(node), QItemSelectionModel::ClearAndSelect);
    // A node below the depth limit stays hidden in its collapsed ancestor: scrolling to it
    // would ask for every ancestor's expansion.
    if (DepthOf(node) <= MaxExpandDepth)
        scrollToItem(node);
    EmitChangeIfNeeded();
}

void TGroupTreeView::EmitChangeIfNeeded() {
    if (FChangeLock > 0)
        return;
    TTreeNode* now = Selected();
    // A null selection after a lost node still counts as a change, and so does a new node that
    // happens to reuse the freed node's address.
    if (now == FLastSelected && !FSelectionLost)
        return;
    // The state is updated before the signal, so a handler that comes back here does not report
    // the same change twice.
    FLastSelected = now;
    FSelectionLost = false;
    Q_EMIT OnChange(this, now);
}

QItemSelectionModel::SelectionFlags TGroupTreeView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    // Neither a click beside the nodes nor Ctrl+click leaves the tree without a selected node.
    QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, event);
    // Answering NoUpdate leaves the selected row as it was. Select(nullptr) is not affected,
    // because it works on the selection model directly.
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    if (!index.isValid() && (flags & QItemSelectionModel::Clear))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void TGroupTreeView::ExpandAncestors(QTreeWidgetItem* node) {
    // Expanded top down, as far as the depth limit lets.
    std::vector<QTreeWidgetItem*> chain;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        chain.push_back(p);
    // The chain runs from the parent up to the top level, so it is read from its end. With three
    // ancestors and a limit of 2, the top one and the one below it are expanded and the nearest
    // stays collapsed.
    const size_t allowed = std::min(chain.size(), size_t(MaxExpandDepth));
    if (allowed < chain.size() && !FDepthLimitTold) {
        FDepthLimitTold = true;
        Q_EMIT OnDepthLimit(this);
    }
    for (size_t i = 0; i < allowed; ++i)
        chain[chain.size() - 1 - i]->setExpanded(true);
}

void TGroupTreeView::FullExpand() {
    // Qt's own expandAll recurses once per level; the nodes are marked expanded here while a
    // full layout is pending, so the view lays them out once, at most MaxExpandDepth deep.
    scheduleDelayedItemsLayout();
    bool limited = false;
    std::vector<std::pair<QTreeWidgetItem*, int>> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.emplace_back(topLevelItem(i), 0);
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->childCount() == 0)
            continue;
        // A childless node at this depth was skipped above, so the limit counts as reached only
        // where something really stays hidden.
        if (depth >= MaxExpandDepth) {
            limited = true;
            continue;
        }
        node->setExpanded(true);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.emplace_back(node->child(i), depth + 1);
    }
    // Told after the loop, when all permitted nodes are already marked expanded, and at most once
    // per call.
    if (limited && !FDepthLimitTold) {
        FDepthLimitTold = true;
        Q_EMIT OnDepthLimit(this);
    }
}

void TGroupTreeView::FullCollapse() {
    TTreeNode* selected = Selected();
    {
        ++FChangeLock;
        auto unlock = qScopeGuard([this] { --FChangeLock; });
        collapseAll();
        // A selected node below the top level would now be hidden, so the selection moves to its
        // top-level ancestor; a top-level selection stays.
        if (selected && selected->Parent()) {
            TTreeNode* top = selected;
            while (top->Parent())
                top = top->Parent();
            selectionModel()->setCurrentIndex(indexFromItem(top),
                                              QItemSelectionModel::ClearAndSelect);
        }
    }
    // With the lock released, the net result is reported at most once, and not at all if the
    // selection did not move.
    EmitChangeIfNeeded();
}

// --- points ------------------------------------------------------------------------------------

TTreeNode* TGroupTreeView::GetNodeAt(int x, int y) const {
    // x matters only for this check. The lookup uses the left edge of column 0, raised to 0 when
    // the tree is scrolled sideways and that edge is negative.
    if (!viewport()->rect().contains(x, y))
        return nullptr;
    // The row holds the point wherever it lies across the row, indent included.
    const QModelIndex index = indexAt(QPoint(qMax(0, columnViewportPosition(0)), y));
    return index.isValid() ? static_cast<TTreeNode*>(itemFromIndex(index)) : nullptr;
}

THitTests TGroupTreeView::GetHitTestInfoAt(int x, int y) const {
    const QRect area = viewport()->rect();
    // Flags add up: a point above and to the left gives htAbove and htToLeft together. QRect's
    // bottom and right are the last pixels inside, so in a viewport 100 high y = 99 is inside and
    // y = 100 is below.
    THitTests outside = 0;
    if (y < area.top())
        outside |= htAbove;
    if (y > area.bottom())
        outside |= htBelow;
    if (x < area.left())
        outside |= htToLeft;
    if (x > area.right())
        outside |= htToRight;
    if (outside)
        return outside;
    TTreeNode* node = GetNodeAt(x, y);
    if (!node)
        return htNowhere;
    const QModelIndex index = indexFromItem(node);
    const QRect rect = visualRect(index); // the node's picture and text, right of the branches
    if (x < rect.left()) {
        // The button takes the one indentation step directly left of the item. With the step of 19
        // and the item starting at 57, x from 38 to 56 is the button and anything further left is
        // indent.
        const bool onButton =
            node->HasChildren() && rootIsDecorated() && x >= rect.left() - indentation();
        return onButton ? htOnButton : htOnIndent;
    }
    // The option is filled in by hand so that the style computes the picture and text rectangles
    // from this node's own font, icon and text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rect;
    option.index = index;
    option.widget = this;
    const QVariant font = node->data(0, Qt::FontRole);
    if (font.isValid())
        option.font = font.value<QFont>();
    option.fontMetrics = QFontMetrics(option.font);
    option.features |= QStyleOptionViewItem::HasDisplay;
    // Measured as TShownTextDelegate draws it, since a mark is wider than the invisible character
    // it replaces.
    option.text = ShownText::Visible(node->Text());
    const QVariant icon = node->data(0, Qt::DecorationRole);
    const bool hasIcon = icon.isValid();
    if (hasIcon) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = icon.value<QIcon>();
    }
    QStyle* st = style();
    const QRect textRect = st->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // The text is inset by this margin on both sides, hence twice in labelEnd. With the text
    // rectangle at 80, an advance of 50 and a margin of 3 the label ends at 136: x = 135 hits it,
    // x = 136 is to its right.
    const int margin = st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int labelEnd =
        textRect.left() + option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    if (hasIcon) {
        const QRect iconRect = st->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
        // Tested before the label, so the strip between the item's left edge and the picture
        // counts as the picture too.
        if (x <= iconRect.right())
            return htOnIcon | htOnItem;
    }
    if (x < labelEnd)
        return htOnLabel | htOnItem;
    return htOnRight;
}

// --- bold and sort -----------------------------------------------------------------------------

void TGroupTreeView::SetNodeBold(TTreeNode* node, bool bold) {
    if (!node)
        return;
    // Setting the same value again does not call Changed.
    if (node->Bold == bold)
        return;
    node->Bold = bold;
    node->Changed();
}

void TGroupTreeView::SetSortType(TSortType value) {
    // Setting the current type again does not sort again; SortTreeByText does that on request.
    if (value == FSortType)
        return;
    FSortType = value;
    const bool byText = value == stText || value == stBoth;
    // Sorting by data needs OnCompare; with stData and no OnCompare the type is stored and the
    // order stays.
    const bool byData = (value == stData || value == stBoth) && bool(OnCompare);
    if (byText || byData)
        SortTreeByText();
}

bool TGroupTreeView::SortTreeByText() {
    // The attribute is set once the widget's window has been created; before that nothing is
    // sorted and the result is false.
    if (!testAttribute(Qt::WA_WState_Created))
        return false;
    return SortTree(nullptr, 0);
}

bool TGroupTreeView::SortTree(TCompare compare, qintptr compareData) {
    if (!testAttribute(Qt::WA_WState_Created))
        return false;
    ++FChangeLock;
    // The comparison is cleared on leaving, so no stored routine or compareData outlives the call.
    auto restore = qScopeGuard([this] {
        FSortCompare = nullptr;
        --FChangeLock;
    });
    // The top level by the routine given, else by the node texts.
    FSortCompare = [compare, compareData](TTreeNode* a, TTreeNode* b) {
        // sortChildren takes no comparison argument, so the routine is passed in FSortCompare and
        // must be set before the call.
        return compare ? compare(a, b, compareData) : CompareNodeTexts(a, b, compareData);
    };
    invisibleRootItem()->sortChildren(0, Qt::AscendingOrder);
    // Then the children of every node, by the routine given, else the standard comparison.
    FSortCompare = [this, compare, compareData](TTreeNode* a, TTreeNode* b) {
        // The order of choice is the given routine, then OnCompare, then the texts. OnCompare thus
        // applies below the top level only.
        if (compare)
            return compare(a, b, compareData);
        if (OnCompare)
            return OnCompare(a, b);
        return CompareNodeTexts(a, b, 0);
    };
    std::vector<QTreeWidgetItem*> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* node = stack.back();
        stack.pop_back();
        if (node->childCount() == 0)
            continue;
        // sortChildren orders just the direct children, so each node with children gets its own
        // call.
        node->sortChildren(0, Qt::AscendingOrder);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.push_back(node->child(i));
    }
    return true;
}

int TGroupTreeView::CompareNodeTexts(TTreeNode* node1, TTreeNode* node2, qintptr) {
    const int c = UserCollator().compare(node1->Text(), node2->Text());
    // The collator promises only the sign of its result; it is reduced to -1, 0 or 1. The unnamed
    // last parameter is there to fit TCompare and is ignored.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
