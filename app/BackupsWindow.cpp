// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BackupsWindow.h"
#include "app/CatalogueBackup.h"
#include "app/LongWork.h"
#include "catalog/history/Backup.h"
#include "platform/Platform.h"
#include <QBoxLayout>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Shows the backups of the catalogue's tables, makes a new one on demand and puts an old one back
// in place of the present tables. The list is filled from the backup folder, and the stamp kept in
// the current row tells a restore which copy to use. Making and restoring both run as long work,
// and their failures are turned into Russian sentences for the message dialog. A restore goes
// through a fixed round: close the tables, let the lock go, test it, restore, take the lock, open
// the tables. The list is read again after a success.
const char* const AppTitle = "Ярлыкарь 1.0";

// The stamp's UTC time as the local date and time (with the milliseconds where two backups
// fall in one second); the stamp itself when it names no time.
QString LocalTime(const QString& stamp, bool milliseconds = false) {
    QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    if (!t.isValid())
        return stamp;
    // The quoted Z in the pattern is a mere letter, so the digits were parsed as local time. This
    // relabels them as UTC without moving them, and toLocalTime then converts: at UTC+3,
    // 20260131T090000.250Z shows as 31.01.2026 12:00:00.
    t.setTimeSpec(Qt::UTC);
    return t.toLocalTime().toString(milliseconds ? QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz")
                                                 : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// Whether another backup of the list falls in the same second as this one.
bool SharesSecond(const QList<Backup::TBackupInfo>& backups, const QString& stamp) {
    // The first 15 characters are the date, the T and the time to the second (8 + 1 + 6). Stamps
    // ending in 090000.250Z and 090000.700Z on one day therefore share a second, and both rows
    // show milliseconds.
    for (const Backup::TBackupInfo& b : backups)
        if (b.Stamp != stamp && b.Stamp.left(15) == stamp.left(15))
            return true;
    return false;
}

// Counts the files lying directly in the folder, hidden ones included, but not those in
// subfolders. A folder that is not there gives 0.
qint64 FolderSize(const QString& folder) {
    qint64 size = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        size += f.size();
    return size;
}

QString Size(qint64 bytes) {
    // The traditional format divides by 1024, so 1536 bytes come out as 1.5 kilobytes, written
    // with the Russian decimal comma.
    return QLocale(QLocale::Russian)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Why a restore did not run, in the interface's language.
QString RestoreFailure(const EDatabaseError& e) {
    // A backup error has its own wording, so it is picked out before the message text is looked
    // at.
    if (const auto* backup = dynamic_cast<const Backup::EBackupError*>(&e))
        return BackupFailureText(*backup);
    const QString m = e.Message();
    // The cases below are told apart by fragments of the message. If the wording changes where the
    // error is thrown, the case falls through to the general sentence at the end.
    if (m.contains(QLatin1String("open in a running program")))
        return QStringLiteral("Каталог открыт в другой запущенной программе. Закройте её и "
                              "повторите восстановление.");
    if (m.contains(QLatin1String("not sound")))
        return QStringLiteral("Копия не прошла проверку: восстановить из неё каталог нельзя.");
    if (m.contains(QLatin1String("no such backup")))
        return QStringLiteral("Этой копии больше нет.");
    // This message is already in Russian and lacks just its full stop.
    if (m.startsWith(QStringLiteral("Каталог занят")))
        return m + QLatin1Char('.');
    return QStringLiteral("Таблицы каталога не удалось заменить.");
}
} // namespace

TfmBackups::TfmBackups(const TBackupsParts& parts, QWidget* parent) : QDialog(parent), F(parts) {
    setObjectName(QStringLiteral("fmBackups"));
    setWindowTitle(QStringLiteral("Резервные копии"));
    auto* column = new QVBoxLayout(this);
    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("lblBackupsCaption"));
    FCaption->setWordWrap(true);
    FCaption->setText(
        QStringLiteral("Копии обеих таблиц каталога из папки %1. Копия делается перед первым "
                       "изменением каждого запуска, хранятся %2 последних.")
            .arg(QDir::toNativeSeparators(Backup::BackupRoot(F.DbDir)))
            .arg(Backup::Kept));
    column->addWidget(FCaption);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("lvBackups"));
    FList->setAccessibleName(QStringLiteral("Резервные копии"));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->setHeaderLabels({QStringLiteral("Дата и время"), QStringLiteral("Размер"),
                            QStringLiteral("Групп"), QStringLiteral("Ярлыков")});
    FList->header()->setStretchLastSection(false);
    FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The three columns of figures take the width of their contents, and the date column takes
    // what is left.
    for (int c = 1; c < 4; ++c)
        FList->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    column->addWidget(FList, 1);
    auto* buttons = new QDialogButtonBox(this);
    // Buttons of the action role leave the dialog open; the closing button has the reject role and
    // ends it through the rejected signal.
    FMake =
        buttons->addButton(QStringLiteral("&Сделать копию сейчас"), QDialogButtonBox::ActionRole);
    FMake->setObjectName(QStringLiteral("btnBackupNow"));
    FRestore = buttons->addButton(QStringLiteral("&Восстановить…"), QDialogButtonBox::ActionRole);
    FRestore->setObjectName(QStringLiteral("btnRestore"));
    QPushButton* close =
        buttons->addButton(QStringLiteral("&Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    column->addWidget(buttons);
    connect(FMake, &QPushButton::clicked, this, &TfmBackups::MakeBackup);
    connect(FRestore, &QPushButton::clicked, this, &TfmBackups::Restore);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, &TfmBackups::Restore);
    connect(FList, &QTreeWidget::currentItemChanged, this,
            [this] { FRestore->setEnabled(!SelectedStamp().isEmpty()); });
    resize(560, 340);
    // Filling comes last, since it uses both the list and the restore button.
    Fill();
}

void TfmBackups::Fill(const QString& select) {
    FList->clear();
    const QList<Backup::TBackupInfo> backups = Backup::List(F.DbDir);
    QTreeWidgetItem* chosen = nullptr;
    // newest first
    for (auto it = backups.crbegin(); it != backups.crend(); ++it) {
        // A negative count marks a copy whose tables could not be counted. One such count is
        // enough for both columns to show the copy as unreadable, yet the row can still be
        // selected.
        const bool readable = it->Groups >= 0 && it->Docs >= 0;
        auto* item = new QTreeWidgetItem(FList);
        item->setText(0, LocalTime(it->Stamp, SharesSecond(backups, it->Stamp)));
        item->setText(1, Size(FolderSize(it->Folder)));
        item->setText(2, readable ? QString::number(it->Groups) : QStringLiteral("—"));
        item->setText(3, readable ? QString::number(it->Docs) : QStringLiteral("не читается"));
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // The row's text is local time and may lack the milliseconds, so the exact stamp is kept
        // as data; SelectedStamp reads it from here.
        item->setData(0, Qt::UserRole, it->Stamp);
        item->setToolTip(0, it->Stamp);
        // With no stamp asked for, the first row, the newest, is chosen. With one, only an exact
        // match counts, and the newest stands in below if the stamp is gone from the list.
        if (it->Stamp == select || (!chosen && select.isEmpty()))
            chosen = item;
    }
    if (!chosen && FList->topLevelItemCount() > 0)
        chosen = FList->topLevelItem(0);
    FList->setCurrentItem(chosen);
    // A list that was empty and stays empty signals no change of the current row, so the button is
    // set here too.
    FRestore->setEnabled(chosen != nullptr);
}

QString TfmBackups::SelectedStamp() const {
    const QTreeWidgetItem* item = FList->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void TfmBackups::MakeBackup() {
    QString stamp;
    try {
        // The work writes the stamp through a reference to the local variable, which is read after
        // RunLongWork has returned.
        RunLongWork(
            this, [](const TWorkProgress&) { return QStringLiteral("Копирование таблиц…"); }, false,
            [&](TWorkProgress&) { stamp = Backup::Make(F.DbDir); });
    } catch (const Backup::EBackupError& e) {
        F.Messages->Error(
            QStringLiteral("Резервная копия не сделана.\n\n%1").arg(BackupFailureText(e)),
            QString::fromUtf8(AppTitle));
        return;
    } catch (const EDatabaseError& e) {
        F.Messages->Error(
            QStringLiteral("Резервная копия не сделана.\n\n%1").arg(RestoreFailure(e)),
            QString::fromUtf8(AppTitle));
        return;
    }
    Fill(stamp);
}

void TfmBackups::Restore() {
    const QString stamp = SelectedStamp();
    if (stamp.isEmpty())
        return;
    // The question names the copy by the row's own text, with milliseconds where the list shows
    // them.
    if (!F.Messages->Question(QStringLiteral("Восстановить каталог из копии от %1?\n\nВсе группы "
                                             "и ярлыки каталога будут заменены копией; нынешние "
                                             "таблицы сохранятся ещё одной резервной копией.")
                                  .arg(FList->currentItem()->text(0))))
        return;
    QString replaced;
    if (!Restored(stamp, replaced))
        return;
    // Reading the list again brings in the copy made of the replaced tables and keeps the restored
    // one selected.
    Fill(stamp);
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(AppTitle),
                    QStringLiteral("Каталог восстановлен из копии от %1.\n\nЗаменённые таблицы "
                                   "сохранены копией от %2.")
                        .arg(LocalTime(stamp), LocalTime(replaced)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("fmRestoreSummary"));
    box.exec();
}

// Returns true when the tables were replaced, with the stamp of their own backup in replaced. A
// refusal is collected as text instead of returned at once, so that the lock is asked for again
// and the tables are reopened before the message appears.
bool TfmBackups::Restored(const QString& stamp, QString& replaced) {
    // The window lets its tables and its shared lock go; a restore needs the lock alone, which
    // it cannot have while another program shows the catalogue.
    F.CloseTables();
    F.ReleaseLock();
    QString refusal;
    {
        // The probe lives in this block alone: it is gone before the restore starts and before
        // TakeLock asks for the shared lock.
        Backup::TCatalogueLock probe(F.DbDir);
        // The two refusals differ: either another program holds the lock, and is named, or the
        // lock could not be had at all and nothing is known of other programs.
        if (!probe.TryExclusive())
            refusal = probe.HeldElsewhere()
                          ? QStringLiteral("Каталог открыт в другой запущенной программе (%1). "
                                           "Пока она работает, восстановить каталог нельзя: "
                                           "закройте её и повторите.")
                                .arg(probe.Holder().replace(QStringLiteral("process"),
                                                            QStringLiteral("процесс")))
                          : QStringLiteral("Нельзя взять блокировку каталога %1, поэтому нельзя "
                                           "узнать, не открыт ли он в другой программе.")
                                .arg(Backup::TCatalogueLock::FileName(F.DbDir));
    }
    if (refusal.isEmpty()) {
        try {
            RunLongWork(
                this,
                [](const TWorkProgress&) { return QStringLiteral("Восстановление каталога…"); },
                false, [&](TWorkProgress&) { replaced = Backup::Restore(F.DbDir, stamp); });
        } catch (const EDatabaseError& e) {
            // The failure becomes text here, so control still reaches the reopening below.
            refusal = RestoreFailure(e);
        }
    }
    // The lock is asked for before the tables are opened, the reverse of the order in which they
    // were let go.
    F.TakeLock();
    // The argument is true after a successful restore; after a refusal the tables are the old ones
    // and the history of steps still fits them.
    F.OpenTables(refusal.isEmpty());
    if (!refusal.isEmpty()) {
        F.Messages->Error(QStringLiteral("Каталог не восстановлен.\n\n%1").arg(refusal),
                          QString::fromUtf8(AppTitle));
        return false;
    }
    return true;
}
