// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LiveCatalogue.h"
#include "app/Main.h"
#include "catalog/BusyWait.h"
#include "catalog/ServerConnection.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QApplication>
#include <QSet>
#include <QSocketNotifier>
#include <libpq-fe.h>

TLiveCatalogue::TLiveCatalogue(TfmMain* window, const QString& connInfo, const QString& label)
    : QObject(window), FWindow(window), FConnInfo(connInfo), FLabel(label) {
    FRetry.setInterval(1000);
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, &TLiveCatalogue::Listen);
    // Changes that come together (a batch, a move of many shortcuts) make one reload.
    FPending.setInterval(100);
    FPending.setSingleShot(true);
    connect(&FPending, &QTimer::timeout, this, &TLiveCatalogue::RefreshWhenIdle);
    Listen();
}

TLiveCatalogue::~TLiveCatalogue() {
    Drop();
}

void TLiveCatalogue::Drop() {
    delete FNotifier;
    FNotifier = nullptr;
    FConn.reset();
}

void TLiveCatalogue::Listen() {
    // never from inside another command's wait: the connecting would hold that command up
    if (TKeepAlive::Running()) {
        FRetry.start();
        return;
    }
    Drop();
    try {
        FConn = std::make_unique<Server::TConnection>(FConnInfo, FLabel);
        FConn->ExecPlain((std::string("LISTEN ") + Server::NotifyChannel).c_str());
    } catch (const std::exception&) {
        FConn.reset();
        FRetry.start();
        return;
    }
    FNotifier = new QSocketNotifier(PQsocket(FConn->Handle()), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TLiveCatalogue::Readable);
}

void TLiveCatalogue::Readable() {
    pg_conn* conn = FConn->Handle();
    if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK) {
        // the server went away: listen again once it is back, and show what it holds then
        Drop();
        FRetry.start();
        FPending.start();
        return;
    }
    QSet<int> own;
    for (TTable* table : {FWindow->taGroup, FWindow->taDocs})
        if (table)
            own << table->ServerProcess();
    bool foreign = false;
    while (PGnotify* n = PQnotifies(conn)) {
        if (!own.contains(n->be_pid))
            foreign = true;
        PQfreemem(n);
    }
    if (foreign)
        FPending.start();
}

void TLiveCatalogue::RefreshWhenIdle() {
    const bool editing = FWindow->CatalogueEditing();
    if (TKeepAlive::Running() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget() || QApplication::mouseButtons() != Qt::NoButton ||
        editing) {
        FPending.start(250);
        return;
    }
    Refresh();
}

void TLiveCatalogue::Refresh() {
    TGroupTreeView* tree = FWindow->TreeView;
    TShortcutListView* list = FWindow->ListView;
    // The selected group and its parents, nearest first; the opened branches; the shortcuts.
    QVector<int> path;
    for (const TTreeNode* p = tree->Selected(); p; p = p->Parent())
        path << p->StateIndex;
    QSet<int> expanded;
    for (int i = 1; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->isExpanded())
            expanded << tree->NodeAt(i)->StateIndex;
    QSet<int> shortcuts;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Item(i)->Selected())
            shortcuts << list->Item(i)->StateIndex;
    try {
        FWindow->LoadGroupTree();
        for (int i = 1; i < tree->NodeCount(); ++i)
            if (expanded.contains(tree->NodeAt(i)->StateIndex))
                tree->NodeAt(i)->setExpanded(true);
        for (int id : path)
            if (TTreeNode* node = FWindow->NodeOfGroup(id)) {
                tree->Select(node);
                break;
            }
        for (int i = 0; i < list->Count(); ++i)
            if (shortcuts.contains(list->Item(i)->StateIndex))
                list->Item(i)->SetSelected(true);
    } catch (const std::exception&) {
        // The server cannot be read now: the window keeps what it shows, and the next command
        // says why; the next change seen reloads it.
        return;
    }
    Q_EMIT Refreshed();
}
