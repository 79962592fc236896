// The group tree: building it from the group table, the selection that filters the shortcut
// table, expanding and collapsing the whole tree.

#include "app/Main.h"
#include "catalog/Table.h"
#include "controls/StatusBar.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/GroupForest.h"
#include <QHash>
#include <QSignalBlocker>
#include <QVector>
#include <algorithm>
#include <vector>

namespace {

constexpr int NoParent = -1;

struct TGroupLoadRow {
    qint32 ID;     // UnaddressableId when the stored ID is no 32-bit integer
    qint32 Parent; // 0 also when the stored Parent cannot be read: it names no group
    QString Name;
    int ParentRow = NoParent; // the row placed above this one; NoParent: top level
};

// Resolves each row's parent row. A Parent naming no group, and every group on a cycle of
// parents (a row that is its own parent included), go to the top level. Linear: each row is
// walked over at most once on its way up.
void ResolveParents(QVector<TGroupLoadRow>& rows) {
    const int count = int(rows.size());
    QHash<qint32, int> rowOfId;
    rowOfId.reserve(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].ID != UnaddressableId)
            rowOfId.insert(rows[i].ID, i);
    for (auto& row : rows)
        row.ParentRow = row.Parent == 0 ? NoParent : rowOfId.value(row.Parent, NoParent);

    enum : quint8 { Unseen, OnPath, Done };
    std::vector<quint8> state(size_t(count), Unseen);
    std::vector<int> path;
    for (int start = 0; start < count; ++start) {
        if (state[size_t(start)] != Unseen)
            continue;
        path.clear();
        int at = start;
        while (at != NoParent && state[size_t(at)] == Unseen) {
            state[size_t(at)] = OnPath;
            path.push_back(at);
            at = rows[at].ParentRow;
        }
        if (at != NoParent && state[size_t(at)] == OnPath) {
            // The walk came back to a row of its own path: that row and every row after it on
            // the path form a cycle.
            for (int i = int(path.size()) - 1; i >= 0; --i) {
                const int member = path[size_t(i)];
                rows[member].ParentRow = NoParent;
                if (member == at)
                    break;
            }
        }
        for (int member : path)
            state[size_t(member)] = Done;
    }
}

} // namespace

QHash<qint32, qint32> ShownParents(const QVector<TStoredGroup>& stored) {
    QVector<TGroupLoadRow> rows;
    rows.reserve(stored.size());
    for (const TStoredGroup& g : stored)
        rows.append({g.ID, g.Parent, QString()});
    ResolveParents(rows);
    QHash<qint32, qint32> shown;
    shown.reserve(rows.size());
    for (const TGroupLoadRow& row : rows)
        shown.insert(row.ID, row.ParentRow == NoParent ? 0 : rows[row.ParentRow].ID);
    return shown;
}

void TfmMain::LoadGroupTree() {
    const bool hadFocus = TreeView->hasFocus();
    TreeView->hide();

    // The tree holds the root alone before loading; nodes of an earlier load are dropped so
    // that a second load never shows a group twice.
    if (TreeView->NodeCount() == 0) {
        TTreeNode* root = TreeView->Add(QStringLiteral("Все документы"));
        root->ImageIndex = 2;
        root->SelectedIndex = 2;
        root->StateIndex = -1;
    }
    while (TreeView->topLevelItemCount() > 1)
        TreeView->DeleteNode(
            static_cast<TTreeNode*>(TreeView->topLevelItem(TreeView->topLevelItemCount() - 1)));
    TTreeNode* root = TreeView->FirstNode();
    TreeView->SetNodeBold(root, true);

    QVector<TGroupLoadRow> rows;
    taGroup->First();
    TField& fieldId = taGroup->FieldByName(QStringLiteral("ID"));
    TField& fieldParent = taGroup->FieldByName(QStringLiteral("Parent"));
    TField& fieldName = taGroup->FieldByName(QStringLiteral("Name"));
    while (!taGroup->Eof()) {
        // A value another tool stored that is no 32-bit integer names no group: the row is
        // shown at the top level, and nothing is written back.
        rows.append({fieldId.TryAsInteger().value_or(UnaddressableId),
                     fieldParent.TryAsInteger().value_or(0), fieldName.AsString()});
        taGroup->Next();
    }
    ResolveParents(rows);

    // Children of each row (and of the top level) in row order, as index lists.
    const int count = int(rows.size());
    std::vector<int> firstChild(size_t(count) + 1, NoParent);
    std::vector<int> nextSibling(size_t(count), NoParent);
    std::vector<int> lastChild(size_t(count) + 1, NoParent);
    const int topLevel = count; // the slot of the top level in the lists above
    for (int i = 0; i < count; ++i) {
        const int parent = rows[i].ParentRow == NoParent ? topLevel : rows[i].ParentRow;
        if (lastChild[parent] == NoParent)
            firstChild[parent] = i;
        else
            nextSibling[lastChild[parent]] = i;
        lastChild[parent] = i;
    }

    // Nodes are made in tree order, a parent before its children; an explicit stack keeps a
    // deep chain of groups off the call stack.
    std::vector<TTreeNode*> nodeOfRow(size_t(count), nullptr);
    std::vector<int> stack;
    for (int top = firstChild[topLevel]; top != NoParent; top = nextSibling[top]) {
        stack.push_back(top);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const TGroupLoadRow& row = rows[at];
            TTreeNode* parent = row.ParentRow == NoParent ? nullptr : nodeOfRow[row.ParentRow];
            TTreeNode* node = TreeView->AddChild(parent, row.Name);
            node->ImageIndex = 0;
            node->SelectedIndex = 1;
            node->StateIndex = row.ID;
            nodeOfRow[at] = node;
            // Push the children in reverse so that the first child is made first.
            const size_t mark = stack.size();
            for (int child = firstChild[at]; child != NoParent; child = nextSibling[child])
                stack.push_back(child);
            std::reverse(stack.begin() + qsizetype(mark), stack.end());
        }
    }

    TreeView->show();
    if (hadFocus)
        TreeView->setFocus();

    // Selecting the root runs TreeViewChange through the tree's change event; when the root was
    // selected already there is no change event, so the list is filled here.
    const bool rootWasSelected = TreeView->Selected() == root;
    TreeView->Select(root);
    if (rootWasSelected)
        TreeViewChange(TreeView, root);
}

void TfmMain::TreeViewChange(QObject*, TTreeNode*) {
    if (TreeView->isHidden())
        return;
    TTreeNode* node = TreeView->Selected();
    if (!node)
        return;
    // What the list shows now, put back when the refill fails (another program holds the
    // table): the tree then selects the group the list still shows.
    const QString oldFilter = taDocs->Filter();
    const bool oldFiltered = taDocs->Filtered();
    try {
        if (node->StateIndex == -1) {
            taDocs->SetFiltered(false);
        } else {
            const qint32 id = node->StateIndex;
            taGroup->Locate(QStringLiteral("ID"), id);
            taDocs->SetFilter(QStringLiteral("GroupID = ") + QString::number(id));
            taDocs->SetFiltered(true);
        }
        // Before the window first shows, the list is filled when first used: the first
        // activation fills it once, after the window has painted.
        if (FirstActivate && !isVisible())
            ListView->SetPendingFill([this] { LoadDocList(); });
        else
            LoadDocList();
    } catch (...) {
        taDocs->RestoreFilter(oldFilter, oldFiltered);
        TTreeNode* shown = TreeView->FirstNode();
        if (oldFiltered) {
            const qsizetype eq = oldFilter.indexOf(QLatin1Char('='));
            if (TTreeNode* group = NodeOfGroup(oldFilter.mid(eq + 1).trimmed().toInt()))
                shown = group;
        }
        if (shown && shown != node) {
            const QSignalBlocker blocker(TreeView);
            TreeView->Select(shown);
        }
        throw;
    }
}

void TfmMain::TreeViewDepthLimit(QObject*) {
    StatusBar->SetPanelText(0, QStringLiteral("Группы глубже %1 уровней не раскрываются")
                                   .arg(TGroupTreeView::MaxExpandDepth));
}

void TfmMain::sbFolderZoomInClick(QObject*) {
    if (TreeView->NodeCount() == 0)
        return;
    const bool hadFocus = TreeView->hasFocus();
    TreeView->hide();
    TreeView->FullExpand();
    TreeView->show();
    if (hadFocus)
        TreeView->setFocus();
}

void TfmMain::sbFolderZoomOutClick(QObject*) {
    if (TreeView->NodeCount() == 0)
        return;
    const bool hadFocus = TreeView->hasFocus();
    TTreeNode* before = TreeView->Selected();
    TreeView->hide();
    TreeView->FullCollapse();
    TreeView->show();
    if (hadFocus)
        TreeView->setFocus();
    // The hidden tree ignored its change event; the list is refilled only when the collapse
    // moved the selection to another group.
    TTreeNode* node = TreeView->Selected();
    if (node && node != before)
        TreeViewChange(TreeView, node);
}
