// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shown main window over a real catalogue in a temporary folder, with the helpers the move
// and drop tests share: tree shapes, points on a node's parts, drag and drop events, and an
// answer for the move dialog.

#include "catalog/store/Session.h"
#include "controls/DragSource.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "testbed/Drops.h"
#include "tree/Move.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

// The tree as text: each node's text, its children in brackets: "A[B C[D]] E".
inline QString Shape(const QTreeWidgetItem* parent) {
    QStringList parts;
    for (int i = 0; i < parent->childCount(); ++i) {
        const auto* node = static_cast<const TTreeNode*>(parent->child(i));
        QString part = node->Text();
        if (node->childCount() > 0)
            part += QLatin1Char('[') + Shape(node) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}
inline QString Shape(const TGroupTreeView* tree) {
    return Shape(tree->invisibleRootItem());
}

// Groups: Работа[Проекты[Архив] Письма] Дом Хобби; shortcuts: two in Работа, one in Проекты,
// one in Дом, one under the root alone.
struct TMovesWindow : TTestWindow {
    int Work = 0, Projects = 0, Archive = 0, Letters = 0, Home = 0, Hobby = 0;
    int Report = 0, Plan = 0, Draft = 0, Bills = 0, Loose = 0;

    static constexpr const char* InitialShape =
        "Все документы Работа[Проекты[Архив] Письма] Дом Хобби";

    explicit TMovesWindow(bool open = true) {
        Work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
        Projects = Catalogue.AddGroup(Work, QStringLiteral("Проекты"));
        Archive = Catalogue.AddGroup(Projects, QStringLiteral("Архив"));
        Letters = Catalogue.AddGroup(Work, QStringLiteral("Письма"));
        Home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
        Hobby = Catalogue.AddGroup(0, QStringLiteral("Хобби"));
        Report = Catalogue.AddDoc(Work, QStringLiteral("Отчёт"), QStringLiteral("/x/report.txt"));
        Plan = Catalogue.AddDoc(Work, QStringLiteral("План"), QStringLiteral("/x/plan.txt"));
        Draft = Catalogue.AddDoc(Projects, QStringLiteral("Черновик"), QStringLiteral("/x/d.txt"));
        Bills = Catalogue.AddDoc(Home, QStringLiteral("Счета"), QStringLiteral("/x/bills.txt"));
        Loose = Catalogue.AddDoc(-1, QStringLiteral("Корень"), QStringLiteral("/x/root.txt"));
        if (open)
            Open();
    }

    // Opens and shows the window, the whole tree expanded, so that every node has a row.
    void Open() {
        TTestWindow::Open();
        Window->resize(700, 520);
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get(), TestWaitMs));
        Tree()->FullExpand();
        QCoreApplication::processEvents();
    }

    // Each group node's ID with its parent node's ID (0 at the top level); siblings' order
    // aside, this is the tree's whole shape.
    static std::map<int, int> TreeParents(const TGroupTreeView* tree) {
        std::map<int, int> out;
        for (int i = 1; i < tree->NodeCount(); ++i) {
            const TTreeNode* node = tree->NodeAt(i);
            out[node->StateIndex] = node->Parent() ? node->Parent()->StateIndex : 0;
        }
        return out;
    }
    // The tree a fresh start builds from what is stored now.
    std::map<int, int> RestartParents() {
        TSession::Default().Reset();
        TfmMain again(Platform.Services());
        return TreeParents(again.findChild<TGroupTreeView*>(QStringLiteral("TreeView")));
    }

    std::map<int, int> Parents() const {
        std::map<int, int> out;
        for (const TGroupRow& row : Catalogue.Groups())
            out[row.ID] = row.Parent;
        return out;
    }
    std::map<int, int> DocGroups() const {
        std::map<int, int> out;
        for (const TDocRow& row : Catalogue.Docs())
            out[row.ID] = row.GroupID;
        return out;
    }

    // Captions of the list, sorted.
    QStringList Captions() const {
        QStringList out = TTestWindow::Captions();
        out.sort();
        return out;
    }

    // A point in the tree's viewport on the part of the node that the flag names; for
    // htNowhere, a point below the last row.
    QPoint PointOn(int id, THitTests flag) const {
        TGroupTreeView* tree = Tree();
        if (flag == htNowhere) {
            const TTreeNode* last = tree->NodeAt(tree->NodeCount() - 1);
            const QRect row = tree->visualItemRect(last);
            const QPoint p(20, row.bottom() + 2 * row.height());
            return tree->GetHitTestInfoAt(p.x(), p.y()) == htNowhere ? p : QPoint(-1, -1);
        }
        const QRect row = tree->visualItemRect(NodeById(id));
        const int y = row.center().y();
        for (int x = 0; x < tree->viewport()->width(); ++x)
            if (tree->GetHitTestInfoAt(x, y) & flag)
                return {x, y};
        return {-1, -1};
    }

    // The data a drag of the selected tree node carries.
    QMimeData* TreeDragData() const {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(TGroupTreeView::NodeMimeType),
                      QByteArray::number(Tree()->AbsoluteIndexOf(Tree()->Selected())));
        DragSource::Mark(data, Tree());
        return data;
    }
    // The data a drag of the list's selected items carries, made by the list's own model.
    QMimeData* ListDragData() const {
        QAbstractItemView* view = List()->ActiveView();
        QModelIndexList rows = view->selectionModel()->selectedRows(0);
        if (rows.isEmpty())
            rows = view->selectionModel()->selectedIndexes();
        return view->model()->mimeData(rows);
    }
};

inline void Pick(TfmMove* d, int id, bool ok) {
    TGroupTreeView* tv = d->FGroupTree;
    for (int i = 0; i < tv->NodeCount(); ++i)
        if (tv->NodeAt(i)->StateIndex == id)
            tv->Select(tv->NodeAt(i));
    if (ok) {
        QVERIFY(d->FOkButton->isEnabled());
        QTest::mouseClick(d->FOkButton, Qt::LeftButton);
    } else {
        QTest::mouseClick(d->FCancelButton, Qt::LeftButton);
    }
}
