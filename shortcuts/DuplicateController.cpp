// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/DuplicateController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "controls/DialogParts.h"
#include "controls/GroupPaths.h"
#include "controls/Palette.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "shortcuts/BatchProgress.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <memory>
#include <sys/stat.h>

namespace {

// Finds shortcuts that lead to the same file and lets the user delete the extra ones.
// FindDuplicates reads the shortcuts, FileKeys turns their paths into keys on several threads,
// DuplicateSets groups the shortcuts with equal keys, and a modal window shows the groups.
// Shortcuts, paths and keys are matched by index alone, so their order must not change between
// these steps. The window does not touch the catalogue itself: it hands the marked shortcuts to
// DeleteChosen through a callback and drops the IDs that come back from its sets.
constexpr int ListedNames = 10;

// Thirteen names give ten lines of names and an eleventh that counts the other three.
QString NameList(const QStringList& names) {
    QStringList lines = names.mid(0, ListedNames);
    if (names.size() > ListedNames)
        lines << QStringLiteral("и ещё %1").arg(names.size() - ListedNames);
    return lines.join(QLatin1Char('\n'));
}

// The window of the sets: a set's line names its file and how many shortcuts name it; each
// shortcut below it has a mark the user sets for the ones to delete.
class TfmDuplicates : public QDialog {
public:
    using TDelete = std::function<QVector<int>(const QVector<TDuplicate>&, QWidget*)>;
    // The callback gets the marked shortcuts and this window as the parent for its own windows. It
    // returns the IDs to take out of the sets; an empty result means that nothing changes here.
    TfmDuplicates(QVector<QVector<TDuplicate>> sets, TDelete remove, QWidget* parent)
        : QDialog(parent), FSets(std::move(sets)), FDelete(std::move(remove)) {
        setObjectName(QStringLiteral("fmDuplicates"));
        setWindowTitle(QStringLiteral("Дубликаты ярлыков"));
        FState = new QLabel(this);
        FState->setObjectName(QStringLiteral("lblDuplicates"));
        FList = new QTreeWidget(this);
        FList->setObjectName(QStringLiteral("twDuplicates"));
        FList->setHeaderLabels(
            {QStringLiteral("Ярлык"), QStringLiteral("Группа"), QStringLiteral("Путь")});
        FList->setAccessibleName(QStringLiteral("Дубликаты"));
        FList->setUniformRowHeights(true);
        FList->header()->setStretchLastSection(true);
        // The & in the label's text gives a key that moves the focus to the list. The text for an
        // empty result has none.
        FState->setBuddy(FList);
        // the style draws a mark's box in a shade of the window colour, which a dark palette
        // leaves without contrast against the list: the list takes a lighter window colour there
        Palette::Follow(FList, [list = FList] {
            QPalette palette = Palette::Inherited(list);
            if (Palette::IsDark(palette))
                palette.setColor(QPalette::Window, palette.color(QPalette::Window).lighter(260));
            list->setPalette(palette);
        });
        auto* mark = new QPushButton(QStringLiteral("&Отметить лишние"), this);
        mark->setObjectName(QStringLiteral("btnMarkExtra"));
        mark->setToolTip(QStringLiteral("Отметить в каждом наборе все ярлыки, кроме первого"));
        FRemove = new QPushButton(QStringLiteral("&Удалить отмеченные"), this);
        FRemove->setObjectName(QStringLiteral("btnDelete"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
        close->setObjectName(QStringLiteral("btnClose"));
        // Enter closes the window, rather than deleting, unless another button has the focus.
        close->setDefault(true);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(mark);
        buttons->addWidget(FRemove);
        buttons->addStretch();
        buttons->addWidget(close);
        auto* root = new QVBoxLayout(this);
        root->addWidget(FState);
        root->addWidget(FList, 1);
        root->addLayout(buttons);
        connect(mark, &QPushButton::clicked, this, [this] { MarkExtra(); });
        connect(FRemove, &QPushButton::clicked, this, [this] { RemoveMarked(); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        connect(FList, &QTreeWidget::itemChanged, this, [this] { UpdateButtons(); });
        // Comes after the buttons are made, because Fill ends in UpdateButtons, which uses
        // FRemove.
        Fill();
        resize(720, 420);
        FList->setColumnWidth(0, 220);
        FList->setColumnWidth(1, 180);
    }

private:
    // The rows of the list point into this by index, so whoever replaces it must call Fill right
    // after.
    QVector<QVector<TDuplicate>> FSets;
    TDelete FDelete;
    QLabel* FState = nullptr;
    QTreeWidget* FList = nullptr;
    QPushButton* FRemove = nullptr;

    void Fill() {
        // Each row's text and mark would otherwise emit itemChanged, and UpdateButtons walks the
        // whole tree each time. It is called once at the end instead.
        const QSignalBlocker blocker(FList);
        FList->clear();
        int shortcuts = 0;
        for (int s = 0; s < FSets.size(); ++s) {
            const QVector<TDuplicate>& set = FSets[s];
            auto* head = new QTreeWidgetItem(FList);
            head->setText(0, QStringLiteral("Один файл, ярлыков: %1").arg(set.size()));
            // first() needs a set that is not empty; DuplicateSets and RemoveMarked pass on only
            // sets of two or more.
            head->setText(2, set.first().Path);
            // Neither checkable nor selectable: the line is a heading, and Marked looks only at
            // its children.
            head->setFlags(Qt::ItemIsEnabled);
            QFont bold = head->font(0);
            bold.setBold(true);
            head->setFont(0, bold);
            for (int i = 0; i < set.size(); ++i) {
                auto* item = new QTreeWidgetItem(head);
                item->setText(0, set[i].Caption);
                item->setText(1, set[i].Group);
                item->setText(2, set[i].Path);
                item->setToolTip(2, set[i].Path);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
                // The place of the shortcut in FSets, x for the set and y for the position within
                // it: the second shortcut of the third set is stored as (2, 1). Marked reads it
                // back.
                item->setData(0, Qt::UserRole, QPoint(s, i));
            }
            shortcuts += int(set.size());
        }
        FList->expandAll();
        FState->setText(FSets.isEmpty()
                            ? QStringLiteral("Ярлыков, указывающих на один и тот же файл, нет.")
                            : QStringLiteral("&Наборов дубликатов: %1, ярлыков в них: %2. "
                                             "Отметьте ярлыки, которые нужно удалить.")
                                  .arg(FSets.size())
                                  .arg(shortcuts));
        UpdateButtons();
    }

    QVector<TDuplicate> Marked() const {
        QVector<TDuplicate> marked;
        for (int t = 0; t < FList->topLevelItemCount(); ++t) {
            const QTreeWidgetItem* head = FList->topLevelItem(t);
            for (int c = 0; c < head->childCount(); ++c)
                if (head->child(c)->checkState(0) == Qt::Checked) {
                    const QPoint at = head->child(c)->data(0, Qt::UserRole).toPoint();
                    marked << FSets[at.x()][at.y()];
                }
        }
        return marked;
    }

    void UpdateButtons() { FRemove->setEnabled(!Marked().isEmpty()); }

    // Overrides marks the user has set: in a set of three the first row ends unmarked and the
    // other two marked. The first row is the one read first from the catalogue, since
    // DuplicateSets keeps that order within a set.
    void MarkExtra() {
        for (int t = 0; t < FList->topLevelItemCount(); ++t) {
            QTreeWidgetItem* head = FList->topLevelItem(t);
            for (int c = 0; c < head->childCount(); ++c)
                head->child(c)->setCheckState(0, c == 0 ? Qt::Unchecked : Qt::Checked);
        }
    }

    void RemoveMarked() {
        const QVector<TDuplicate> marked = Marked();
        if (marked.isEmpty())
            return;
        // If the callback throws, FSets and the marks stay as they were, because nothing has been
        // changed up to here.
        const QVector<int> deleted = FDelete(marked, this);
        if (deleted.isEmpty())
            return;
        // what was deleted leaves its set; a set of one is no longer a set of duplicates
        QVector<QVector<TDuplicate>> left;
        // A set of three that loses one shortcut stays with two; if it loses two, the one left is
        // dropped from the window but not from the catalogue.
        for (const QVector<TDuplicate>& set : FSets) {
            QVector<TDuplicate> kept;
            for (const TDuplicate& d : set)
                if (!deleted.contains(d.Id))
                    kept << d;
            if (kept.size() > 1)
                left << kept;
        }
        FSets = std::move(left);
        // Rebuilds the rows so that their stored indexes fit the new FSets. Marks that were still
        // set are cleared by this.
        Fill();
    }
};

} // namespace

// Groups the shortcuts by the key at the same index and keeps the groups with at least two
// members. If the lists differ in length, the surplus of the longer one is ignored.
QVector<QVector<TDuplicate>> DuplicateSets(const QVector<TDuplicate>& shortcuts,
                                           const std::vector<QByteArray>& keys) {
    QHash<QByteArray, QVector<int>> byFile;
    // QHash gives its keys in no fixed order, so the order in which they first appear is kept
    // apart.
    std::vector<QByteArray> order;
    for (int i = 0; i < shortcuts.size() && size_t(i) < keys.size(); ++i) {
        if (shortcuts[i].Path.isEmpty())
            continue;
        // operator[] adds an empty list for a new key, which is how the next test knows a key seen
        // for the first time. The reference holds only until the next insertion and must not be
        // kept beyond this pass.
        QVector<int>& members = byFile[keys[size_t(i)]];
        if (members.isEmpty())
            order.push_back(keys[size_t(i)]);
        members << i;
    }
    QVector<QVector<TDuplicate>> sets;
    for (const QByteArray& key : order) {
        const QVector<int>& members = byFile[key];
        if (members.size() < 2)
            continue;
        QVector<TDuplicate> set;
        for (int i : members)
            set << shortcuts[i];
        sets << set;
    }
    // Sets are ordered by the path of their first shortcut; the shortcuts inside a set are not
    // sorted and keep the order they came in.
    std::stable_sort(sets.begin(), sets.end(),
                     [](const auto& a, const auto& b) { return a.first().Path < b.first().Path; });
    return sets;
}

// Returns one key for each path, at the path's own index, or nullopt once progress returns false.
// The caller waits in a local event loop, so its windows keep working meanwhile, and progress is
// called on the caller's thread.
std::optional<std::vector<QByteArray>> FileKeys(const QStringList& paths,
                                                const std::function<bool(int done)>& progress) {
    // Held by shared_ptr, with a copy in each thread: after a stop this function returns while
    // threads may still be running, and what they use must outlive it.
    struct TWork {
        std::vector<QByteArray> Native;
        std::vector<QByteArray> Keys;
        std::atomic<int> Done{0};
        std::atomic<bool> Stop{false};
    };
    auto work = std::make_shared<TWork>();
    work->Native.reserve(size_t(paths.size()));
    for (const QString& path : paths)
        work->Native.push_back(QFile::encodeName(path));
    // Sized before the threads start, so that the vector never reallocates under them. Each thread
    // writes only its own elements, which needs no lock.
    work->Keys.resize(work->Native.size());
    // a few threads, each every n-th path: a slow folder holds up one of them, not the rest
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    QEventLoop loop;
    // A plain int is enough: the finished handlers have loop as their context, so they run on this
    // thread and not in the workers.
    int running = threads;
    for (int t = 0; t < threads; ++t) {
        QThread* thread = QThread::create([work, t, threads] {
            // With four threads, thread 1 takes the paths 1, 5, 9 and so on. Stop is read between
            // paths; a stat call already under way is not interrupted.
            for (size_t i = size_t(t); i < work->Native.size() && !work->Stop.load();
                 i += size_t(threads)) {
                // A file on device 2049 with inode 77 gets the key "f2049:77", so hard links to
                // one file count as duplicates too. When stat fails for whatever reason, the key
                // is "p" and the path. The leading letter keeps the two kinds from ever being
                // equal.
                const QByteArray& path = work->Native[i];
                struct stat st {};
                // a link counts as the file it leads to; a missing file by its exact path
                if (!path.isEmpty() && ::stat(path.constData(), &st) == 0)
                    work->Keys[i] = 'f' + QByteArray::number(qulonglong(st.st_dev)) + ':' +
                                    QByteArray::number(qulonglong(st.st_ino));
                else
                    work->Keys[i] = 'p' + path;
                work->Done.fetch_add(1);
            }
        });
        // Signals from the workers are queued, so a thread that ends before loop.exec() starts is
        // still counted there. When the function returns early, loop is destroyed and the
        // connection goes with it, so a late thread cannot reach the dead counter.
        QObject::connect(thread, &QThread::finished, &loop, [&running, &loop] {
            if (--running == 0)
                loop.quit();
        });
        // a thread stalled on a dead mount is left to end on its own
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }
    QTimer tick;
    tick.setInterval(50);
    bool stopped = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Asked every 50 ms or so. On a refusal the loop is left at once, without waiting for the
        // threads to notice Stop.
        if (!progress(work->Done.load())) {
            stopped = true;
            work->Stop.store(true);
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    // The keys are incomplete here and threads may still be writing to them, so they must not be
    // read.
    if (stopped)
        return std::nullopt;
    // The timer may not have fired since the last paths were done, so the full count is reported
    // once more. The answer is ignored, as the keys are complete.
    progress(int(paths.size()));
    // The loop ended because the last thread had finished, so nothing else uses the keys and they
    // can be moved out.
    return std::move(work->Keys);
}

TDuplicateController::TDuplicateController(const TDuplicateParts& parts, QObject* parent)
    : QObject(parent), F(parts) {
    setObjectName(QStringLiteral("DuplicateController"));
    FFindDuplicates = new QAction(QStringLiteral("Найти дубликаты…"), this);
    FFindDuplicates->setObjectName(QStringLiteral("actionFindDuplicates"));
    FFindDuplicates->setStatusTip(
        QStringLiteral("Найти ярлыки, указывающие на один и тот же файл, и удалить лишние"));
    connect(FFindDuplicates, &QAction::triggered, this, &TDuplicateController::FindDuplicates);
}

void TDuplicateController::FindDuplicates() {
    F.Catalogue->StoreRowsInEditing();
    // the place of every group in the tree
    const QHash<int, QString> groups = GroupPaths(F.Tree);
    // Stands in for the group's path when a shortcut's group has none in the tree. An empty tree
    // has no first node to ask, hence the fixed text.
    const QString root =
        F.Tree->NodeCount() > 0 ? F.Tree->NodeAt(0)->Text() : QStringLiteral("Все документы");
    // every shortcut of the catalogue in one read, apart from the list's table
    QVector<TDuplicate> all;
    QStringList paths;
    F.Catalogue->EveryShortcut([&](const TListedShortcut& s) {
        if (s.Id == UnaddressableId || s.Path.isEmpty())
            return; // no command could delete it; an empty path names no file
        all.append({s.Id, QString::fromUtf8(s.Name), groups.value(s.GroupId, root),
                    QString::fromUtf8(s.Path)});
        // Added together with the entry in all, after the same test, so that index i means the
        // same shortcut in both lists and in the keys.
        paths << all.last().Path;
    });
    QProgressDialog progress(QStringLiteral("Проверка файлов ярлыков…"),
                             QStringLiteral("Остановить"), 0, int(paths.size()), F.Window);
    progress.setObjectName(QStringLiteral("fmDuplicatesProgress"));
    progress.setWindowTitle(QStringLiteral("Поиск дубликатов"));
    // A check that takes less than about 300 ms shows no progress window.
    progress.setMinimumDuration(300);
    progress.setWindowModality(Qt::WindowModal);
    // Otherwise reaching the maximum would reset and hide the window by itself; it is closed
    // below, once FileKeys has returned.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const std::optional<std::vector<QByteArray>> keys = FileKeys(paths, [&](int done) {
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    // Closing a QProgressDialog counts as cancelling it, so from here on only keys tells whether
    // the user stopped the search.
    progress.close();
    if (!keys)
        return;
    // Opened even when no sets were found; its label then says so. Deletions happen while exec
    // runs, so its result is not needed.
    TfmDuplicates dialog(
        DuplicateSets(all, *keys),
        [this](const QVector<TDuplicate>& chosen, QWidget* parent) {
            return DeleteChosen(chosen, parent);
        },
        F.Window);
    dialog.exec();
}

// Asks, deletes the shortcuts as one undo step and brings the main list up to date. An empty
// result tells the window to leave its sets alone; an EDatabaseError goes on to the caller with a
// prefix saying that nothing was deleted.
QVector<int> TDuplicateController::DeleteChosen(const QVector<TDuplicate>& chosen,
                                                QWidget* parent) {
    QVector<int> ids;
    QStringList captions;
    for (const TDuplicate& d : chosen) {
        ids << d.Id;
        captions << d.Caption;
    }
    if (!F.Messages->Question(chosen.size() == 1
                                  ? QStringLiteral("Удалить ярлык «%1»?").arg(captions.first())
                                  : QStringLiteral("Удалить ярлыки (%1)?\n").arg(chosen.size()) +
                                        NameList(captions)))
        return {};
    // Opened after the question, so a refusal starts no step, and it lasts until the method
    // returns.
    const TUndoStep undoStep(F.Undo, TUndoKind::DocDelete);
    TBatchResult deleted;
    try {
        TBatchProgress progress(parent, QStringLiteral("Удалено ярлыков: %1 из %2"),
                                int(ids.size()));
        deleted = F.Catalogue->DeleteShortcuts(ids, [&] { progress.Step(); });
    } catch (const EDatabaseError& e) {
        // The list is refilled to show what the catalogue holds after the failure. Should that
        // fail too, its error is dropped so that the first one is still reported.
        try {
            F.FillList();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не удалены: ") + e.Message());
    }
    if (deleted.Result == TRowResult::Unaddressable)
        return {};
    // a row another program deleted meanwhile is gone as well
    F.ListStored(0, QList<int>(ids.begin(), ids.end()));
    // All the IDs asked for, including rows that were already gone, so that the window drops those
    // as well.
    return ids;
}
