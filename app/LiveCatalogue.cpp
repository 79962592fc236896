// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LiveCatalogue.h"
#include "app/Main.h"
#include "app/ShownState.h"
#include "catalog/store/BusyWait.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/ServerListener.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "tree/GroupController.h"
#include <QApplication>
#include <QSet>

TLiveCatalogue::TLiveCatalogue(TfmMain* window, const QString& connInfo, const QString& label)
    : QObject(window), FWindow(window), FLabel(label) {
    // Changes that come together (a batch, a move of many shortcuts) make one round.
    FPending.setInterval(100);
    FPending.setSingleShot(true);
    // never early: the rounds' spacing is what bounds a flood's cost
    FPending.setTimerType(Qt::PreciseTimer);
    connect(&FPending, &QTimer::timeout, this, &TLiveCatalogue::RefreshWhenIdle);
    Server::TListener::TEvents events;
    // called on the listener's thread: handed to this object's
    events.Online = [this](bool online) {
        QMetaObject::invokeMethod(
            this, [this, online] { SetOnline(online); }, Qt::QueuedConnection);
    };
    events.Notified = MakeInbox();
    FListener = std::make_unique<Server::TListener>(
        connInfo, Server::TConnection::StatementTimeoutMs(), std::move(events));
}

TLiveCatalogue::~TLiveCatalogue() {
    FListener.reset(); // no event is handed over after this
}

void TLiveCatalogue::SetOnline(bool online) {
    if (online == FOnline)
        return;
    FOnline = online;
    // The window keeps what it shows while the server is away, marked in the status bar;
    // listening again, it shows what changed meanwhile.
    if (TStatusBar* bar = FWindow->FStatusBar) {
        if (!online)
            bar->SetPanelText(0, OfflineText());
        else if (bar->Panel(0).Text == OfflineText())
            bar->SetPanelText(0,
                              FWindow->CatalogueReadOnly() ? TfmMain::ReadOnlyText() : QString());
    }
    if (online) {
        // changes made while the listener was away are not known: the whole view is read
        FWholeTree = FWholeList = true;
        FPending.start();
    }
    Q_EMIT ListeningChanged(online);
}

QString TLiveCatalogue::OfflineText() {
    return QStringLiteral("Нет связи с сервером каталога");
}

void TLiveCatalogue::RefreshWhenIdle() {
    if (TShownState::MustWait(*FWindow)) {
        FPending.start(250);
        return;
    }
    ShowChanges();
}

void TLiveCatalogue::Refresh() {
    // The selected group and its parents, the opened branches, the shortcuts, the scrolling.
    TShownState shown(*FWindow);
    try {
        // The server must answer before the tree is emptied for the reload: a server that went
        // away meanwhile leaves the window as it is, and the reload is tried again later.
        if (FWindow->FCatalogue)
            FWindow->FCatalogue->CheckReachable();
    } catch (const std::exception&) {
        FWholeTree = FWholeList = true; // read whole once the server answers
        if (FOnline)
            FPending.start(1000);
        return;
    }
    try {
        shown.ReloadTree();
    } catch (const std::exception&) {
        // The server cannot be read now: the window keeps what it shows, and the next command
        // says why; the next change seen reloads it.
        return;
    }
    Q_EMIT Refreshed();
}
