// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window shows of the catalogue, kept across a reading of the tables again after
// another program changed them: the selected group (or the nearest of its parents still
// there), the opened branches, the selected shortcuts that are still there, and where the tree
// and the list are scrolled to. The server catalogue's notifications and the watch on the
// table files both read the catalogue again through it.

#include <QSet>
#include <QVector>

class TfmMain;

class TShownState {
public:
    // Takes what the list shows now (the tree's state is taken as ReloadTree starts).
    explicit TShownState(TfmMain& window);
    // The group tree read again, then the list of the group selected after it, once; what was
    // shown put back where it still exists. A failure of the read goes on (the tree is read
    // before it is emptied, so it keeps what it showed).
    void ReloadTree();
    // The list of the shown group (or the find's matches) read again, its selection and scroll
    // position put back.
    void ReloadList();
    // True while the window must not be read again: a command's wait, a dialog or a menu open,
    // a mouse button held (a drag), a row in editing or a batch.
    static bool MustWait(const TfmMain& window);

private:
    TfmMain& FWindow;
    QVector<int> FShortcuts;
    int FListTop = 0;
    int FListLeft = 0;
    void RestoreList();
};
