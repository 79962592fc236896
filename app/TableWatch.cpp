// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TableWatch.h"
#include "app/Main.h"
#include "app/ShownState.h"
#include "core/Catalogue.h"
#include <QFileInfo>
#include <algorithm>

namespace {
// The least time between two readings of a flood of changes, and the poll's period.
constexpr int PauseMs = 200;
constexpr int PollMs = 2000;
// A check that could not tell (a file held by its writer) is made again after this, doubled
// while it cannot, up to the longest.
constexpr int RetryMs = 10;
constexpr int MaxRetryMs = 500;
} // namespace

TTableWatch::TTableWatch(TfmMain* window) : QObject(window), FWindow(window) {
    setObjectName(QStringLiteral("TableWatch"));
    FCheck.setSingleShot(true);
    FCheck.setInterval(0);
    FWait.setSingleShot(true);
    FPoll.setInterval(PollMs);
    connect(&FCheck, &QTimer::timeout, this, &TTableWatch::Check);
    connect(&FPoll, &QTimer::timeout, this, &TTableWatch::Check);
    connect(&FWait, &QTimer::timeout, this, &TTableWatch::RefreshWhenIdle);
    // asked at once: the notifications of one write come together, and a check is cheap
    const auto notified = [this] {
        if (!FCheck.isActive())
            Check();
    };
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, notified);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, notified);
    Watch();
    Check(); // the versions the window's first reading saw
    FPoll.start();
}

void TTableWatch::Watch() {
    const TCatalogue* catalogue = FWindow->FCatalogue.get();
    if (!catalogue)
        return;
    // a file replaced by a rename (a restore, an editor's save) is watched again as the new one
    QStringList paths;
    for (const QString& file : {catalogue->GroupsFile(), catalogue->ShortcutsFile()}) {
        paths << file << QFileInfo(file).absolutePath();
    }
    paths.removeDuplicates();
    const QStringList watched = FWatcher.files() + FWatcher.directories();
    for (const QString& path : paths)
        if (!watched.contains(path) && QFileInfo::exists(path))
            FWatcher.addPath(path);
}

void TTableWatch::Check() {
    TCatalogue* catalogue = FWindow->FCatalogue.get();
    if (!catalogue)
        return;
    Watch();
    const std::optional<qint64> groups = catalogue->GroupsVersion();
    const std::optional<qint64> shortcuts = catalogue->ShortcutsVersion();
    if (!groups || !shortcuts) {
        // asked again soon, then less and less often while the writer keeps the file
        FRetryMs = std::min(FRetryMs * 2, MaxRetryMs);
        FCheck.start(FRetryMs);
        return;
    }
    FRetryMs = RetryMs / 2;
    const bool foreign =
        (FGroups && *groups != *FGroups) || (FShortcuts && *shortcuts != *FShortcuts);
    FGroupsChanged |= FGroups && *groups != *FGroups;
    FShortcutsChanged |= FShortcuts && *shortcuts != *FShortcuts;
    FGroups = groups;
    FShortcuts = shortcuts;
    Q_EMIT Checked(foreign);
    if ((FGroupsChanged || FShortcutsChanged) && !FWait.isActive())
        RefreshWhenIdle();
}

void TTableWatch::RefreshWhenIdle() {
    if (TShownState::MustWait(*FWindow)) {
        FWait.start(250);
        return;
    }
    if (FSinceRefresh.isValid() && FSinceRefresh.elapsed() < PauseMs) {
        FWait.start(int(PauseMs - FSinceRefresh.elapsed()));
        return;
    }
    Refresh();
}

void TTableWatch::Refresh() {
    const bool groups = FGroupsChanged;
    const bool shortcuts = FShortcutsChanged;
    FGroupsChanged = FShortcutsChanged = false;
    FSinceRefresh.start();
    try {
        TShownState shown(*FWindow);
        if (groups)
            shown.ReloadTree();
        else
            shown.ReloadList();

    } catch (const std::exception&) {
        // the tables cannot be read now (another program holds them past the busy timeout):
        // the window keeps what it shows and reads them again a little later
        FGroupsChanged |= groups;
        FShortcutsChanged |= shortcuts;
        FWait.start(1000);
        return;
    }
    Q_EMIT Refreshed();
}
