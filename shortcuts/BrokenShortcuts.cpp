// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/BrokenShortcuts.h"

#include "controls/ToolTip.h"
#include "platform/PathCheck.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds a dialog that hands the path of each given shortcut to a background checker and lists
// those reported missing, for three caller-supplied commands to work on. Results arrive in batches
// through the Checked signal; the handler counts them and gives each missing shortcut an entry in
// FBroken and a row that stores the entry's index. Run passes the selected entries to a command
// and removes the rows whose IDs come back. FChecked drives progress and stopping, while FBusy
// keeps commands from overlapping and the window from closing under one.
TfmBrokenShortcuts::TfmBrokenShortcuts(QVector<TBrokenShortcut> shortcuts, TCommand repoint,
                                       TCommand search, TCommand remove, QWidget* parent)
    : QDialog(parent), FAll(std::move(shortcuts)) {
    setObjectName(QStringLiteral("fmBrokenShortcuts"));
    setWindowTitle(QStringLiteral("Проверка ярлыков"));
    auto* column = new QVBoxLayout(this);
    FState = new QLabel(this);
    FState->setObjectName(QStringLiteral("lblState"));
    column->addWidget(FState);
    auto* progressRow = new QHBoxLayout;
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbCheck"));
    // With a range of 0 to 0 the bar would show endless activity, so an empty list gets a maximum
    // of 1.
    FProgress->setRange(0, qMax(1, int(FAll.size())));
    progressRow->addWidget(FProgress, 1);
    FStop = new QPushButton(QStringLiteral("Остановить"), this);
    FStop->setObjectName(QStringLiteral("btnStop"));
    progressRow->addWidget(FStop);
    column->addLayout(progressRow);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("lvBroken"));
    FList->setAccessibleName(QStringLiteral("Ярлыки с ненайденными файлами"));
    FList->setColumnCount(3);
    FList->setHeaderLabels(
        {QStringLiteral("Ярлык"), QStringLiteral("Узел"), QStringLiteral("Путь")});
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setSortingEnabled(true);
    // Column -1 means no sort column: rows stay in the order they were found until a header is
    // clicked.
    FList->sortByColumn(-1, Qt::AscendingOrder);
    FList->header()->resizeSection(0, 180);
    FList->header()->resizeSection(1, 160);
    FList->setMinimumSize(620, 300);
    column->addWidget(FList, 1);

    auto* buttons = new QHBoxLayout;
    FRepoint = new QPushButton(QStringLiteral("Указать файл…"), this);
    FRepoint->setObjectName(QStringLiteral("btnRepoint"));
    FRepoint->setToolTip(
        PlainToolTip(QStringLiteral("Указать другой файл для каждого выделенного ярлыка")));
    FSearch = new QPushButton(QStringLiteral("Найти в папке…"), this);
    FSearch->setObjectName(QStringLiteral("btnSearch"));
    FSearch->setToolTip(PlainToolTip(
        QStringLiteral("Найти файлы с теми же именами в выбранной папке и её подпапках")));
    FDelete = new QPushButton(QStringLiteral("Удалить…"), this);
    FDelete->setObjectName(QStringLiteral("btnDelete"));
    FDelete->setToolTip(PlainToolTip(QStringLiteral("Удалить выделенные ярлыки")));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    FClose = close;
    for (QPushButton* b : {FRepoint, FSearch, FDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FRepoint, &QPushButton::clicked, this, [this, repoint] { Run(repoint); });
    connect(FSearch, &QPushButton::clicked, this, [this, search] { Run(search); });
    connect(FDelete, &QPushButton::clicked, this, [this, remove] { Run(remove); });
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Activating a row repoints the whole selection, not just that row.
    connect(FList, &QTreeWidget::itemActivated, this, [this, repoint] { Run(repoint); });

    FChecker = new TPathChecker(this);
    // Setting FChecked to the total makes Checking() false, and the handler below then drops
    // batches that still arrive.
    connect(FStop, &QPushButton::clicked, this, [this] {
        FChecker->CancelQueued();
        FChecked = int(FAll.size()); // what is not checked yet stays unchecked
        ShowState();
    });
    connect(FChecker, &TPathChecker::Checked, this, [this](const QVector<TTargetResult>& results) {
        if (FChecked >= FAll.size())
            return; // stopped
        // Sorting is off while rows are added, so a batch is sorted once at the end and not after
        // each insertion.
        FList->setSortingEnabled(false);
        for (const TTargetResult& r : results) {
            ++FChecked;
            // An unanswered path is only counted: it is not known to be missing, so it gets no
            // row.
            if (r.State == TTargetState::Unanswered)
                ++FUnanswered;
            if (r.State != TTargetState::Missing)
                continue;
            const TBrokenShortcut& s = FAll.at(r.Key);
            FBroken.append(s);
            auto* row = new QTreeWidgetItem(FList, {s.Caption, s.Group, s.Path});
            // The row keeps its index in FBroken because its position changes with sorting and
            // removal. If the first missing shortcut is FAll[7], its row stores 0.
            row->setData(0, Qt::UserRole, int(FBroken.size()) - 1);
            row->setToolTip(2, PlainToolTip(s.Path));
        }
        FList->setSortingEnabled(true);
        ShowState();
    });
    // The key sent with each path is its index in FAll, which the handler uses to find the
    // shortcut again.
    QVector<QPair<int, QString>> paths;
    paths.reserve(FAll.size());
    for (int i = 0; i < FAll.size(); ++i)
        paths.append({i, FAll.at(i).Path});
    FChecker->Check(1, paths);
    ShowState();
    UpdateButtons();
    resize(720, 420);
}

TfmBrokenShortcuts::~TfmBrokenShortcuts() = default;

// The close button, Esc and the window frame all end up here, so this one test holds the dialog
// open while Run still has row pointers in use.
void TfmBrokenShortcuts::reject() {
    if (!FBusy)
        QDialog::reject();
}

// False from the start for an empty list, since 0 < 0 fails.
bool TfmBrokenShortcuts::Checking() const {
    return FChecked < FAll.size();
}

QVector<TBrokenShortcut> TfmBrokenShortcuts::Listed() const {
    QVector<TBrokenShortcut> out;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        out.append(FBroken.at(FList->topLevelItem(i)->data(0, Qt::UserRole).toInt()));
    return out;
}

// With 50 of 200 checked, 3 rows listed and 1 unanswered, the text reads "Проверено ярлыков: 50 из
// 200; файл не найден: 3; не ответили (папка недоступна): 1". The missing count is taken from the
// rows, so it falls as commands remove them.
void TfmBrokenShortcuts::ShowState() {
    FProgress->setValue(qMin(FChecked, int(FAll.size())));
    FStop->setEnabled(Checking());
    QString text =
        Checking() ? QStringLiteral("Проверено ярлыков: %1 из %2").arg(FChecked).arg(FAll.size())
                   : QStringLiteral("Проверка закончена. Ярлыков: %1").arg(FAll.size());
    text += QStringLiteral("; файл не найден: %1").arg(FList->topLevelItemCount());
    if (FUnanswered > 0)
        text += QStringLiteral("; не ответили (папка недоступна): %1").arg(FUnanswered);
    FState->setText(text);
}

// The stop button is left to ShowState, so checking can be stopped even while a command runs.
void TfmBrokenShortcuts::UpdateButtons() {
    const bool any = !FList->selectedItems().isEmpty() && !FBusy;
    for (QPushButton* b : {FRepoint, FSearch, FDelete})
        b->setEnabled(any);
    FClose->setEnabled(!FBusy);
}

void TfmBrokenShortcuts::Run(const TCommand& command) {
    QVector<TBrokenShortcut> selected;
    QList<QTreeWidgetItem*> rows;
    // Walking the rows from the top gives the command the displayed order and keeps selected and
    // rows parallel: selected[i] belongs to rows[i].
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = FList->topLevelItem(i);
        if (row->isSelected()) {
            selected.append(FBroken.at(row->data(0, Qt::UserRole).toInt()));
            rows << row;
        }
    }
    if (selected.isEmpty() || FBusy)
        return;
    // one command at a time: the list and the buttons wait while one asks and stores
    FBusy = true;
    FList->setEnabled(false);
    UpdateButtons();
    QVector<int> done;
    try {
        done = command(selected, this);
    } catch (...) {
        // Without this reset a failed command would leave the dialog disabled and impossible to
        // close. No row is removed, and the caller gets the exception.
        FBusy = false;
        FList->setEnabled(true);
        UpdateButtons();
        throw;
    }
    FBusy = false;
    FList->setEnabled(true);
    // the mended and deleted ones leave the list
    for (int i = 0; i < rows.size(); ++i)
        if (done.contains(selected.at(i).Id))
            delete rows.at(i);
    // If IDs 4 and 9 were selected and the command returned only 9, row 4 remains. FBroken itself
    // never shrinks, so the indexes stored in the remaining rows stay valid.
    ShowState();
    UpdateButtons();
}
