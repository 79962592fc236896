// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recycle bin in the window: "Корзина…" lists the deleted shortcuts and groups of a
// catalogue of table files (name, kind, where it was, when it was deleted) and restores them
// with their own IDs, deletes them for ever or empties the bin; the restored rows are shown
// and selected in the window. Entries older than the kept days go at the start.
#include <QObject>
#include <QVector>
#include <functional>

class IMessageDialog;
class QAction;
class QWidget;
class TCatalogue;

struct TBinParts {
    QWidget* Window = nullptr; // the dialog's parent
    TCatalogue* Catalogue = nullptr;
    IMessageDialog* Messages = nullptr;
    // The window shows the rows put back: the first group, else the shortcuts' group, with
    // the shortcuts selected (the tree and the list read again first).
    std::function<void(const QVector<int>& groups, const QVector<int>& shortcuts,
                       int shortcutGroup)>
        ShowRows;
    // The catalogue changed through the bin (what the status bar said of an undo goes).
    std::function<void()> Changed;
};

class TBinController : public QObject {
    Q_OBJECT
public:
    TBinController(TBinParts parts, QObject* parent);

    QAction* ShowBinAction() const { return FShowBin; }
    // The catalogue folder whose bin this is; empty for a catalogue on a server.
    QString Folder() const;
    // Deletes the entries deleted more than days ago; a bin that cannot be read is left alone
    // (said on stderr).
    void Purge(int days);

public Q_SLOTS:
    void ShowBin();

private:
    TBinParts F;
    QAction* FShowBin = nullptr;
};
