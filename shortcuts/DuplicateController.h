// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Найти дубликаты…": the shortcuts of the catalogue that name the same file — by the same path,
// or through a link (the same device and inode of a file that exists; the exact path for one
// that does not) — listed in sets with their groups' paths, for the user to delete the ones
// chosen (one transaction, one undo step, as the list's delete) or keep them. The catalogue is
// read in one pass; the files are asked about on a thread of their own, with a progress window
// that can stop it.
#include "platform/Platform.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QWidget;
class TCatalogue;
class TGroupTreeView;
class TUndoStack;

struct TDuplicateParts {
    QWidget* Window = nullptr; // the parent of its windows
    TCatalogue* Catalogue = nullptr;
    TGroupTreeView* Tree = nullptr; // the groups' places
    TUndoStack* Undo = nullptr;
    IMessageDialog* Messages = nullptr;
    std::function<void()> FillList; // the list reads its rows again
    // The list follows what was stored without a refill: the rows goneIds leave.
    std::function<void(int changedId, const QList<int>& goneIds)> ListStored;
};

// One shortcut of a set of duplicates.
struct TDuplicate {
    int Id = 0;
    QString Caption;
    QString Group; // its place in the tree, "Работа / Письма"
    QString Path;
};

// The shortcuts in sets that name one file each, every set of two or more, in the order of
// their first shortcut's path; keys gets each path's file: "f<device>:<inode>" for a file that
// exists, "p<path>" for one that does not (an empty path names no file and is left out).
QVector<QVector<TDuplicate>> DuplicateSets(const QVector<TDuplicate>& shortcuts,
                                           const std::vector<QByteArray>& keys);
// The key of each path (as DuplicateSets takes them), asked on a thread of its own; nothing
// when stopped. progress(done) is called on the calling thread while its events go on.
std::optional<std::vector<QByteArray>> FileKeys(const QStringList& paths,
                                                const std::function<bool(int done)>& progress);

class TDuplicateController : public QObject {
    Q_OBJECT
public:
    TDuplicateController(const TDuplicateParts& parts, QObject* parent);
    QAction* FindDuplicatesAction() const { return FFindDuplicates; }

public Q_SLOTS:
    // Lists the duplicates in their window.
    void FindDuplicates();

private:
    TDuplicateParts F;
    QAction* FFindDuplicates = nullptr;
    // Asks first, then deletes the rows in one transaction as one undo step; the IDs deleted.
    QVector<int> DeleteChosen(const QVector<TDuplicate>& chosen, QWidget* parent);
};
