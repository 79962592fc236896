// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window over a real catalogue in a temporary folder, with the tree and list helpers the
// browsing tests share.

#include "app/Main.h"
#include "catalog/Session.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/TestSupport.h"
#include <QSet>
#include <QStringList>
#include <memory>

struct TBrowseWindow {
    TTestCatalogue Catalogue;
    TTestPlatform Platform;
    std::unique_ptr<TfmMain> Window;

    // Fill Catalogue first, then open the window on it.
    TfmMain& Open() {
        TSession::Default().Reset();
        Window = std::make_unique<TfmMain>(Platform.Services());
        return *Window;
    }
    TfmMain& W() { return *Window; }

    TTreeNode* NodeById(int id) const {
        for (int i = 0; i < Window->TreeView->NodeCount(); ++i)
            if (Window->TreeView->NodeAt(i)->StateIndex == id)
                return Window->TreeView->NodeAt(i);
        return nullptr;
    }
    void SelectGroup(int id) { Window->TreeView->Select(NodeById(id)); }

    // Captions of the list, in display order.
    QStringList Captions() const {
        QStringList out;
        for (int i = 0; i < Window->ListView->Count(); ++i)
            out << Window->ListView->Item(i)->Caption();
        return out;
    }
    QSet<QString> CaptionSet() const {
        const QStringList list = Captions();
        return QSet<QString>(list.begin(), list.end());
    }
    int CurrentId(TTable* table) const { return table->FieldByName("ID").AsInteger(); }
};
