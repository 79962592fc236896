// SPDX-License-Identifier: GPL-3.0-or-later
// The record of use in the window: noting adds and opens, the times of the table view's
// columns, "Недавние" above the tree and its list, and "Показать в группе".
#include "app/RecentController.h"

#include "catalog/history/Usage.h"
#include "catalog/store/DatabaseError.h"
#include "controls/GroupPaths.h"
#include "controls/ImageList.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/StatusBar.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "platform/Platform.h"
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <utility>

namespace {
// The table view's section of "Открыт" while the group's column is shown.
constexpr int OpenedSection = 4;

// Cuts the stored records down to the pair the list shows, the opening time first and the adding
// time second, under the same shortcut IDs.
QHash<qint32, TUseTimes> TimesOf(const QHash<qint32, TUsage::TRecord>& records) {
    QHash<qint32, TUseTimes> times;
    times.reserve(records.size());
    for (auto at = records.constBegin(); at != records.constEnd(); ++at)
        times.insert(at.key(), {at->Opened, at->Added});
    return times;
}
} // namespace

// Without a DbDir there is no record, no writer and no thread. The entry and the action are built
// all the same, but notes are dropped and the recent list comes back empty.
TRecentController::TRecentController(const TRecentParts& parts, QObject* parent)
    : QObject(parent), F(parts) {
    setObjectName(QStringLiteral("RecentController"));
    if (!F.DbDir.isEmpty())
        FUsage = std::make_unique<TUsage>(F.DbDir);
    if (FUsage) {
        // A second TUsage for the writer thread: FUsage serves the window's thread and this one
        // the tasks queued to FWriter, so the two threads share no object.
        FWriterUsage = std::make_unique<TUsage>(F.DbDir);
        FThread = new QThread(this);
        FThread->setObjectName(QStringLiteral("UsageWriter"));
        // Has no parent, since Qt does not move an object with a parent to another thread. It only
        // receives queued calls, which the thread runs one after another in the order they were
        // posted.
        FWriter = new QObject;
        FWriter->moveToThread(FThread);
        connect(FThread, &QThread::finished, FWriter, &QObject::deleteLater);
        FThread->start();
        // once a run, off the window's thread: the record drops the shortcuts deleted for good
        // (neither in the table nor in the recycle bin); a failure is tried again next run
        TUsage* usage = FWriterUsage.get();
        QMetaObject::invokeMethod(FWriter, [usage] {
            try {
                usage->Forget();
            } catch (const EDatabaseError&) {
            }
        });
    }
    FWrite = new QTimer(this);
    FWrite->setSingleShot(true);
    // Fires when the event loop next turns, so openings noted in one go are written together.
    FWrite->setInterval(0);
    connect(FWrite, &QTimer::timeout, this, &TRecentController::WriteOpened);

    // "Недавние": one entry above the tree, drawn as the tree draws its rows
    FEntry = new QListWidget(F.TreePane);
    FEntry->setObjectName(QStringLiteral("lbRecent"));
    FEntry->setAccessibleName(QStringLiteral("Недавние"));
    FEntry->setFrameShape(QFrame::NoFrame);
    FEntry->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FEntry->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FEntry->setIconSize(QSize(16, 16));
    FEntry->setSelectionMode(QAbstractItemView::SingleSelection);
    Palette::FollowFocus(FEntry); // the tree's selection colours, readable in every palette
    auto* entry = new QListWidgetItem(QIcon(QStringLiteral(":/pictures/recent.svg")),
                                      QStringLiteral("Недавние"), FEntry);
    entry->setToolTip(QStringLiteral("Последние открытые ярлыки"));
    FEntry->setFixedHeight(FEntry->sizeHintForRow(0) + 2);
    if (auto* column = qobject_cast<QBoxLayout*>(F.TreePane->layout()))
        column->insertWidget(column->indexOf(F.Tree), FEntry);
    // Choosing the entry by keyboard or mouse changes its selection and shows the list; FActive
    // keeps the click that follows from filling it a second time.
    connect(FEntry, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FEntry->selectedItems().isEmpty() && !FActive)
            ShowRecent();
    });
    // Covers a click on the row when it is selected already, which changes no selection.
    connect(FEntry, &QListWidget::itemClicked, this, [this] {
        if (!FActive)
            ShowRecent();
    });
    FEntry->installEventFilter(this);
    F.Tree->installEventFilter(this);
    // choosing a group leaves "Недавние"
    connect(F.Tree, &TGroupTreeView::OnChange, this, [this] {
        // ShowRecent itself clears the tree's selection while FActive is set; asking for a
        // selected node keeps that change from ending "Недавние" at once.
        if (FActive && F.Tree->Selected())
            Leave();
    });
    connect(F.List, &TShortcutListView::OnChange, this, [this] {
        const TListItem* item = F.List->Selected();
        const bool apart = FActive || (F.FindActive && F.FindActive());
        // Index 2 is the group's path, the third of the subitems FillList stores after the notes
        // and the path.
        const QString group =
            item && apart ? ShownText::Visible(item->SubItems.value(2)) : QString();
        // The caption names the group only in "Недавние"; for a find's match this handler sets
        // just the tooltip.
        if (FActive && item)
            F.InfoCaption->setText(QStringLiteral("Информация — узел: ") + group);
        // the group's whole path, however narrow the strip
        F.InfoCaption->setToolTip(group.isEmpty() ? QString() : PlainToolTip(group));
        UpdateActions();
    });

    FShowInGroup = new QAction(QStringLiteral("Показать в группе"), this);
    FShowInGroup->setObjectName(QStringLiteral("actionShowInGroup"));
    FShowInGroup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    FShowInGroup->setShortcutContext(Qt::WindowShortcut);
    FShowInGroup->setStatusTip(
        QStringLiteral("Закончить поиск и показать выделенный ярлык в его группе"));
    connect(FShowInGroup, &QAction::triggered, this, &TRecentController::ShowInGroup);
    // A window-wide shortcut needs a widget to belong to: without this Ctrl+G would do nothing.
    F.Window->addAction(FShowInGroup);
    F.List->SetUseTimes(UseTimes());
    UpdateActions();
}

TRecentController::~TRecentController() {
    // the window goes (its list and status bar may be gone already): the openings are written,
    // and a failure has nothing left to be said on
    if (!FThread)
        return;
    const QVector<qint32> ids = std::exchange(FOpened, {});
    TUsage* usage = FWriterUsage.get();
    // Runs behind the writes queued earlier and blocks until it is done, so quitting the thread
    // afterwards loses no opening.
    QMetaObject::invokeMethod(
        FWriter,
        [usage, ids] {
            try {
                usage->NoteOpened(ids);
            } catch (...) {
            }
        },
        Qt::BlockingQueuedConnection);
    FThread->quit();
    // The tasks hold a plain pointer to FWriterUsage, so the thread must have ended before the
    // members are destroyed.
    FThread->wait();
}

// Queues an empty call and blocks until the writer reaches it, by which time the writes posted
// before it have ended. IDs still gathered in FOpened are not among them, so callers run
// WriteOpened first. Calling this on the writer thread itself would deadlock.
void TRecentController::WaitForWrites() {
    if (FThread)
        QMetaObject::invokeMethod(
            FWriter, [] {}, Qt::BlockingQueuedConnection);
}

// A selected group overrules FActive, so the answer is already false when a node has been chosen
// but Leave has not run yet.
bool TRecentController::RecentActive() const {
    return FActive && !F.Tree->Selected();
}

bool TRecentController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys can carry the keypad modifier on some platforms, so it alone does not count as a
    // modifier here.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    if (watched == F.Tree && key->key() == Qt::Key_Up &&
        F.Tree->Selected() == F.Tree->FirstNode()) {
        FEntry->setFocus(Qt::OtherFocusReason);
        // Making the row current selects it, and the entry's selection signal then calls
        // ShowRecent.
        FEntry->setCurrentRow(0);
        return true;
    }
    if (watched == FEntry && key->key() == Qt::Key_Down && F.Tree->FirstNode()) {
        F.Tree->setFocus(Qt::OtherFocusReason);
        // The tree's change handler sees the selected node and calls Leave; returning true
        // afterwards keeps the entry from handling the key as well.
        F.Tree->Select(F.Tree->FirstNode());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TRecentController::SayFailure(const QString& what, const QString& message) {
    F.StatusBar->SetPanelText(0, what + message);
}

// Only gathers the IDs, repeats included, and starts the timer; opening 7, 9 and 7 again hands 7,
// 9, 7 to the writer.
void TRecentController::NoteOpened(const QVector<qint32>& ids) {
    if (!FUsage || ids.isEmpty())
        return;
    FOpened += ids;
    FWrite->start();
}

// Runs from the timer, or directly when a reader needs the record up to date. The IDs are taken
// out in one exchange and the timer is stopped, so a second call finds nothing and writes nothing
// twice.
void TRecentController::WriteOpened() {
    FWrite->stop();
    if (!FUsage || FOpened.isEmpty())
        return;
    const QVector<qint32> ids = std::exchange(FOpened, {});
    // Taken here and not in the task, so a busy writer does not shift the time of opening.
    const QDateTime when = QDateTime::currentDateTimeUtc();
    TUsage* usage = FWriterUsage.get();
    QPointer<TRecentController> self(this);
    QMetaObject::invokeMethod(
        FWriter,
        [self, usage, ids, when] {
            QString failure;
            try {
                usage->NoteOpened(ids, when);
            } catch (const EDatabaseError& e) {
                failure = e.Message();
            }
            // back on the window's thread: the list shows the times, or the status bar says why
            // there are none (a controller gone meanwhile gets nothing)
            if (!self)
                return;
            // The controller lives on the window's thread, so the call is queued there: the list
            // and the status bar may be touched on no other.
            QMetaObject::invokeMethod(self.data(), [self, ids, failure] {
                if (!self)
                    return;
                if (!failure.isEmpty())
                    self->SayFailure(
                        QStringLiteral("Открытие не записано в журнал использования: "), failure);
                else
                    self->F.List->UseTimesChanged(ids);
            });
        },
        Qt::QueuedConnection);
}

// Unlike openings, additions are written at once through FUsage on the window's thread; the list
// is told to show new times only if the write succeeded.
void TRecentController::NoteAdded(const QVector<qint32>& ids) {
    if (!FUsage || ids.isEmpty())
        return;
    try {
        FUsage->NoteAdded(ids);
    } catch (const EDatabaseError& e) {
        SayFailure(QStringLiteral("Добавление не записано в журнал использования: "), e.Message());
        return;
    }
    F.List->UseTimesChanged(ids);
}

// Database errors are not caught here: the caller has to, as FillList does.
QVector<TShortcutRow> TRecentController::LastOpened(int n) {
    if (!FUsage)
        return {};
    // Pushes the gathered openings through the writer first, so a shortcut opened a moment ago is
    // in the answer.
    WriteOpened();
    WaitForWrites();
    // a few more than asked for: some may have been deleted since
    const QVector<qint32> ids = FUsage->LastOpened(n + n / 2 + 8);
    QVector<TShortcutRow> rows = F.Catalogue->ShortcutsById(ids);
    if (rows.size() > n)
        rows.resize(n);
    return rows;
}

// Both functions hold a pointer to this controller and may be called only while it lives. On a
// failed read they say so on the status bar and return no times.
TUseTimesSource TRecentController::UseTimes() {
    TUseTimesSource source;
    source.All = [this]() -> QHash<qint32, TUseTimes> {
        if (!FUsage)
            return {};
        // Reading everything waits for the writer, so that the times include the openings noted
        // just before.
        WriteOpened();
        WaitForWrites();
        try {
            return TimesOf(FUsage->AllRecords());
        } catch (const EDatabaseError& e) {
            SayFailure(QStringLiteral("Журнал использования не прочитан: "), e.Message());
            return {};
        }
    };
    // Does not wait for the writer: after a write the list learns of the IDs through
    // UseTimesChanged, when their times are stored already.
    source.Of = [this](const QVector<qint32>& ids) -> QHash<qint32, TUseTimes> {
        if (!FUsage)
            return {};
        try {
            return TimesOf(FUsage->Records(ids));
        } catch (const EDatabaseError& e) {
            SayFailure(QStringLiteral("Журнал использования не прочитан: "), e.Message());
            return {};
        }
    };
    return source;
}

QString TRecentController::GroupPath(qint32 groupId) const {
    TTreeNode* node = F.NodeOfGroup ? F.NodeOfGroup(groupId) : nullptr;
    if (!node)
        return QStringLiteral("Все документы");
    // The leading colons are needed, since the member of the same name hides the free function
    // here.
    return ::GroupPath(node);
}

void TRecentController::ShowRecent() {
    if (F.FindActive && F.FindActive())
        F.EndFind();
    // Remembered only on entering. A second call while active would save the recent list's own
    // order, and Leave would then restore that instead of the user's.
    if (!FActive) {
        FSortBefore = F.List->SortColumn();
        FOrderBefore = F.List->SortOrder();
    }
    FActive = true;
    {
        const QSignalBlocker blocker(FEntry);
        FEntry->setCurrentRow(0);
    }
    // No selected node is what RecentActive takes as the sign that the recent list is shown.
    F.Tree->clearSelection();
    F.List->SetGroupColumn(true);
    for (QAction* action : F.GroupActions)
        action->setEnabled(false);
    FillList();
    // Latest opened first. The section number holds only with the group's column shown, so
    // SetGroupColumn has to come earlier.
    F.List->SortBy(OpenedSection, Qt::DescendingOrder);
    UpdateActions();
}

// Takes back the column, the actions, the sorting and the caption that ShowRecent changed; the
// rows are not refilled here.
void TRecentController::Leave() {
    FActive = false;
    {
        const QSignalBlocker blocker(FEntry);
        FEntry->clearSelection();
        FEntry->setCurrentItem(nullptr);
    }
    F.List->SetGroupColumn(false);
    for (QAction* action : F.GroupActions)
        action->setEnabled(true);
    // The saved column number dates from before the group's column appeared, so it is applied once
    // that column is gone.
    F.List->SortBy(FSortBefore, FOrderBefore);
    F.InfoCaption->setText(QStringLiteral("Информация"));
    UpdateActions();
}

void TRecentController::FillList() {
    QVector<TShortcutRow> rows;
    try {
        // A failed read leaves no rows, and the list is cleared all the same, so it does not keep
        // those of the group shown before.
        rows = LastOpened(ListedRecent);
    } catch (const EDatabaseError& e) {
        SayFailure(QStringLiteral("Недавние не прочитаны: "), e.Message());
    }
    TShortcutListView* list = F.List;
    {
        // The list's signals are held back during the fill, so the change handler does not run on
        // rows half built.
        const QSignalBlocker blocker(list);
        list->setUpdatesEnabled(false);
        list->Clear();
        F.LargeImages->Clear();
        F.SmallImages->Clear();
        const bool showIcons = F.ShowIcons && F.ShowIcons();
        const QIcon program(QStringLiteral(":/pictures/ferlax.svg"));
        for (const TShortcutRow& row : rows) {
            TListItem* item = list->AddItem();
            item->SetCaption(row.Name);
            item->SubItems = {row.Notes, row.Path, GroupPath(row.GroupId)};
            const QIcon icon = showIcons ? F.Shell->AssociatedIcon(row.Path) : program;
            F.LargeImages->Add(icon);
            F.SmallImages->Add(icon);
            // Both image lists are emptied and filled in step, one icon a row, so a single index
            // fits both: the third row gets 2.
            item->ImageIndex = F.LargeImages->Count() - 1;
            // Carries the shortcut's ID, which ShowInGroup reads back from the selected row.
            item->StateIndex = row.Id;
        }
        list->setUpdatesEnabled(true);
    }
    list->SetEmptyText(rows.isEmpty() ? QStringLiteral("Здесь появятся открытые ярлыки.")
                                      : QString());
    // No change signal came out of the fill, so the details of the row selected before are cleared
    // by hand.
    F.InfoCaption->setText(QStringLiteral("Информация"));
    F.InfoPath->clear();
    F.InfoNotes->clear();
    if (F.CheckTargets)
        F.CheckTargets();
}

void TRecentController::UpdateActions() {
    // a shortcut listed apart from its group: a find's match or a recent one
    const bool apart = FActive || (F.FindActive && F.FindActive());
    // the selection is asked only while the list shows such rows: asking for it would run the
    // window's first fill, which waits for the window to paint, before its time
    FShowInGroup->setEnabled(apart && F.List->SelCount() == 1);
}

void TRecentController::ShowInGroup() {
    // The enabled state is worked out afresh, so the command goes by the selection as it is now:
    // exactly one row, in a find or in "Недавние".
    UpdateActions();
    if (!FShowInGroup->isEnabled())
        return;
    const TListItem* item = F.List->Selected();
    if (!item)
        return;
    if (!ShowShortcutInGroup(item->StateIndex))
        F.StatusBar->SetPanelText(
            0, QStringLiteral("Ярлык «%1» удалён другой программой").arg(item->Caption()));
}

// Reads the row from the catalogue and not from the list, so a shortcut moved meanwhile is shown
// in the group it is in now. False means that it is gone from the table, or that the group's list
// does not hold it.
bool TRecentController::ShowShortcutInGroup(qint32 id) {
    const QVector<TShortcutRow> rows = F.Catalogue->ShortcutsById({id});
    if (rows.isEmpty())
        return false;
    TTreeNode* node = F.NodeOfGroup ? F.NodeOfGroup(rows.first().GroupId) : nullptr;
    if (!node)
        node = F.Tree->FirstNode(); // a row of no group shown is listed under the root
    // selecting the group ends finding and "Недавние"
    F.ShowGroup(node);
    // Searches the rows now listed, so the group has to be shown first.
    if (!F.List->ShowStateIndex(id))
        return false;
    if (QAbstractItemView* view = F.List->ActiveView())
        view->setFocus(Qt::OtherFocusReason);
    return true;
}
