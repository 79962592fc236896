// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TGroupTreeView: the tree control of both group trees (the main window's and the move
// dialog's): a tree of TTreeNode with one node shown in bold, a sort of its own that nothing
// in the program sets, hit tests, and drag and drop of its nodes.

#include <QBasicTimer>
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <vector>

class TImageList;
class QMimeData;
class QDropEvent;

enum TSortType : quint8 { stNone = 0, stData = 1, stText = 2, stBoth = 3 };

// Hit-test flags, as a set.
enum THitTest : unsigned {
    htAbove = 1u << 0,
    htBelow = 1u << 1,
    htNowhere = 1u << 2,     // in the tree below the last row
    htOnItem = 1u << 3,      // on a node's picture, text or state picture
    htOnButton = 1u << 4,    // on the expand button
    htOnIcon = 1u << 5,      // on the picture
    htOnIndent = 1u << 6,    // left of the button and picture
    htOnLabel = 1u << 7,     // on the text
    htOnRight = 1u << 8,     // right of the text
    htOnStateIcon = 1u << 9, // on the state picture (never drawn here)
    htToLeft = 1u << 10,
    htToRight = 1u << 11,
};
using THitTests = unsigned;

enum class TNodeAttachMode { naAddChild, naAdd }; // last child / last sibling of the destination
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TTreeNode : public QTreeWidgetItem {
public:
    TTreeNode() = default;
    QString Text() const { return text(0); }
    void SetText(const QString& text) { setText(0, text); }
    int ImageIndex = 0;
    int SelectedIndex = 0;
    int StateIndex = -1;
    bool Bold = false; // display flag only; never copied

    TTreeNode* Parent() const { return static_cast<TTreeNode*>(parent()); }
    bool HasChildren() const { return childCount() > 0; }
    TTreeNode* Child(int i) const { return static_cast<TTreeNode*>(child(i)); }
    // Position in tree order (depth-first pre-order over all nodes); -1 for nil via the tree.
    int AbsoluteIndex() const;
    QVariant data(int column, int role) const override;
    // Sibling order while the owning tree sorts: its compare routine of the moment.
    bool operator<(const QTreeWidgetItem& other) const override;
    // Tells the views that the node's look (bold flag, pictures) changed.
    void Changed() { emitDataChanged(); }

private:
    friend class TGroupTreeView;
    mutable int FOrderIndex = -1; // position in the tree's cached tree order
};

class TGroupTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TGroupTreeView(QWidget* owner = nullptr);
    ~TGroupTreeView() override;

    void SetImages(TImageList* images);
    TImageList* Images() const { return FImages; }

    // --- the tree operations the program relies on ---
    int NodeCount() const;
    TTreeNode* FirstNode() const;
    // Throws std::out_of_range("Invalid index") outside 0..NodeCount()-1.
    TTreeNode* NodeAt(int absoluteIndex) const;
    int AbsoluteIndexOf(const TTreeNode* node) const;            // -1 for nil
    TTreeNode* AddChild(TTreeNode* parent, const QString& text); // nil parent: last top-level
    TTreeNode* Add(const QString& text);                         // last top-level node
    // Clears this tree and copies every node of the other in tree order: text (up to 255
    // characters), ImageIndex, SelectedIndex, StateIndex, parent and order. No bold flags,
    // expansion or selection.
    void AssignItems(const TGroupTreeView& other);
    // Removes the node with its subtree; when the selected node goes, another is selected and
    // OnChange runs for it.
    void DeleteNode(TTreeNode* node);
    // Moves the node with its subtree; nothing happens when destination lies in its subtree.
    // OnChange never runs; the selection is kept; the new parent is expanded.
    void MoveNode(TTreeNode* node, TTreeNode* destination, TNodeAttachMode mode);
    TTreeNode* Selected() const;
    // Selects the node (ancestors expanded); OnChange runs before the call returns when the
    // selection changes.
    void Select(TTreeNode* node);
    // Expands every node down to MaxExpandDepth levels below the top level.
    void FullExpand();
    // When the selected node becomes hidden, its visible top-level ancestor is selected and
    // OnChange runs.
    void FullCollapse();
    TTreeNode* GetNodeAt(int x, int y) const; // anywhere on the row; nil below the last row

    // Qt's tree view lays out expanded rows recursively, one stack frame per level: no node
    // deeper than this (top-level nodes have depth 0) is ever expanded, whoever asks for it,
    // so a chain of any length is shown without running out of stack. The first refusal is
    // reported through OnDepthLimit.
    static constexpr int MaxExpandDepth = 1000;
    // Levels above the node (0 for a top-level node), counted no further than `stopAt`.
    static int DepthOf(const QTreeWidgetItem* node, int stopAt = MaxExpandDepth + 1);
    THitTests GetHitTestInfoAt(int x, int y) const;

    void SetNodeBold(TTreeNode* node, bool bold);

    // --- its own sort ---
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType value);
    bool SortTreeByText();
    using TCompare = int (*)(TTreeNode*, TTreeNode*, qintptr data);
    bool SortTree(TCompare compare, qintptr data);
    static int CompareNodeTexts(TTreeNode* node1, TTreeNode* node2, qintptr data);
    // The handler the tree view's standard node comparison uses when assigned.
    std::function<int(TTreeNode*, TTreeNode*)> OnCompare;

    // The node highlighted as drop target while something is dragged over the tree.
    TTreeNode* DropTarget() const { return FDropTarget; }

    // MIME type of a node dragged from a tree of this program.
    static const char* const NodeMimeType;

Q_SIGNALS:
    void OnChange(QObject* sender, TTreeNode* node);
    // Asked while something from this program is dragged over the tree.
    void OnDragOver(QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept);
    // An accepted drag from this program was released over the tree.
    void OnDragDrop(QObject* sender, QObject* source, int x, int y);
    // A drop that came from outside the program (a file manager): never a tree drag.
    void OnExternalDrop(const QMimeData* data, bool& accepted);
    // An expansion past MaxExpandDepth was refused; sent once in the life of the control.
    void OnDepthLimit(QObject* sender);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    // A press never scrolls the tree under the held button: a drag started from it carries the
    // node under the pointer. A partly shown node clicked is brought into view once the click
    // is over (after the time of a double click, which must land on the same node).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    // A change of the window's activation repaints the tree only when its palette's active and
    // inactive colours differ (see ListItemViews.cpp's TDragView).
    bool viewportEvent(QEvent* event) override;
    // The selected node's colours follow the focus; a focus change repaints only the rows it
    // changes (controls/Palette.h).
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Ctrl+Ins reaches the tree after the window's "add a group" and is not taken for Copy.
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    // As the tree view's own, but a screen reader hears of the row among the shown rows
    // (controls/ListAccessible.h), not counted with the hidden header.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    friend class TTreeNode;
    mutable std::vector<TTreeNode*> FOrder; // tree order, rebuilt after structural changes
    mutable bool FOrderValid = false;
    std::function<int(TTreeNode*, TTreeNode*)> FSortCompare;
    QPoint FDragPos;
    QBasicTimer FClickScroll; // brings the clicked node into view once the click is over
    QPointer<QObject> FDragSource;
    bool FDropAccepted = false;
    const std::vector<TTreeNode*>& Order() const;
    void SetDropTarget(TTreeNode* node);
    void DragOverAt(QDropEvent* event, TDragState state);
    QPixmap DragPixmap(TTreeNode* node) const;
    TImageList* FImages = nullptr;
    TSortType FSortType = stNone;
    TTreeNode* FDropTarget = nullptr;
    int FChangeLock = 0;
    TTreeNode* FLastSelected = nullptr;
    bool FSelectionLost = false; // the last reported node went without DeleteNode
    void EmitChangeIfNeeded();
    void ForgetNodesIn(const QTreeWidgetItem* subtree); // nil: every node
    bool FDepthLimitTold = false;
    void RefuseDeepExpansion(const QModelIndex& index);
    void ExpandAncestors(QTreeWidgetItem* node);
    // Takes the node out of the tree and frees it with its subtree without recursion.
    void DestroyNode(QTreeWidgetItem* node);
    void DestroyAllNodes();
};
