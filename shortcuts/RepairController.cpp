// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/RepairController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "controls/GroupPaths.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "core/ShortcutRows.h"
#include "platform/PathCheck.h"
#include "shortcuts/BatchProgress.h"
#include "shortcuts/FilenameEdit.h"
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <atomic>
#include <cerrno>
#include <memory>

namespace {

// The most names a message box shows; NameList folds the others into a single count line.
constexpr int ListedNames = 10;

// Up to ten names give one line each. With 13 names the result is the first ten lines and then «и
// ещё 3»; with exactly ten no count line is added.
QString NameList(const QStringList& names) {
    QStringList lines = names.mid(0, ListedNames);
    if (names.size() > ListedNames)
        lines << QStringLiteral("и ещё %1").arg(names.size() - ListedNames);
    return lines.join(QLatin1Char('\n'));
}

// Dialogs start as near to the lost file as the disk still allows, and in the home folder when no
// existing folder is found for the path.
QString StartFolder(const QString& path) {
    return NearestExistingFolder(path).value_or(QDir::homePath());
}

// The folder picker, non-native where the desktop has no dialog of its own.
std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    QFileDialog dialog(parent, title, start);
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An accepted dialog with nothing selected counts as cancelled, so the call to first() below
    // never meets an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// Every file below folder whose name is one of names, found on a thread of its own with a
// progress window that can stop it; nothing when stopped.
std::optional<QStringList> FindFilesNamed(QWidget* parent, const QString& folder,
                                          const QSet<QString>& names) {
    // The range 0 to 0 makes this a busy indicator: the number of files to walk isn't known
    // beforehand.
    QProgressDialog progress(QStringLiteral("Поиск файлов в папке «%1»…").arg(folder),
                             QStringLiteral("Остановить"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("fmSearchProgress"));
    progress.setWindowTitle(QStringLiteral("Поиск"));
    progress.setMinimumDuration(300);
    progress.setWindowModality(Qt::WindowModal);
    // The flag is shared by the Stop button's handler on this thread and the walk on the other,
    // hence atomic. Both lambdas own it through the shared pointer, so it lives as long as either
    // of them does.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [cancel] { cancel->store(true); });
    progress.setValue(0);
    return RunAside(
        [folder, names, cancel] {
            QStringList found;
            // Hidden and system entries are searched too. Subdirectories is given without
            // FollowSymlinks, so linked folders aren't entered and a link pointing back up the
            // tree can't make the walk endless.
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            // The flag is looked at before each file is taken, so stopping takes effect between
            // files and the walk ends by itself.
            while (it.hasNext() && !cancel->load()) {
                const QString file = it.next();
                // The whole name must match, letter case included.
                if (names.contains(it.fileName()))
                    found << file;
            }
            return found;
        },
        -1, cancel.get());
}

} // namespace

TRepairController::TRepairController(const TRepairParts& parts, QObject* parent)
    : QObject(parent), F(parts) {
    setObjectName(QStringLiteral("RepairController"));
    FCheckShortcuts = new QAction(QStringLiteral("Проверить ярлыки…"), this);
    FCheckShortcuts->setObjectName(QStringLiteral("actionCheckShortcuts"));
    FCheckShortcuts->setStatusTip(
        QStringLiteral("Найти ярлыки, файлов которых нет, и исправить или удалить их"));
    connect(FCheckShortcuts, &QAction::triggered, this, &TRepairController::CheckShortcuts);
}

// The common last step of both ways to repoint. The three lists run in parallel: paths[i] and
// captions[i] belong to ids[i], and callers must append to all of them together. Returns only the
// IDs whose rows were really changed, which may be fewer than were passed.
QVector<int> TRepairController::StoreRepoints(const QVector<int>& ids, const QStringList& paths,
                                              const QStringList& captions) {
    if (ids.isEmpty())
        return {};
    // Opened before the store and held until the function returns, so the whole batch falls within
    // one step.
    const TUndoStep undoStep(F.Undo, TUndoKind::DocRepoint);
    // the rows may lie in any group: they are found wherever they are stored
    TBatchResult stored;
    try {
        // The progress object is confined to the try block, so it is destroyed before the list is
        // refreshed or an error leaves the function.
        TBatchProgress progress(F.Window, QStringLiteral("Изменено ярлыков: %1 из %2"),
                                int(ids.size()));
        stored = F.Catalogue->RepointShortcuts(ids, paths, [&] { progress.Step(); });
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Пути ярлыков не изменены: ") + e.Message());
    }
    if (stored.Result == TRowResult::Unaddressable)
        return {};
    QVector<int> done;
    QStringList gone;
    for (int i = 0; i < ids.size(); ++i) {
        // Gone holds positions in ids, not shortcut IDs, which is why the loop index is looked up.
        if (stored.Gone.contains(i))
            gone << captions.value(i);
        else
            done << ids[i];
    }
    if (!gone.isEmpty()) {
        F.ReportGone(gone);
        return done;
    }
    // With a search active, or for more than 20 rows, the list is read again as a whole. Otherwise
    // each row is updated by itself: 20 changed rows mean 20 ListStored calls, 21 mean one
    // FillList.
    if (F.FindActive() || done.size() > 20) {
        F.FillList();
    } else {
        for (int id : done)
            F.ListStored(id, {});
    }
    return done;
}

// Shows one file dialog per shortcut in turn and stores nothing until the last is closed, so all
// the choices go into one batch. Cancelling the first dialog leaves the lists empty, and
// StoreRepoints then does nothing.
QVector<int> TRepairController::RepointByBrowse(const QVector<TBrokenShortcut>& shortcuts,
                                                QWidget* parent) {
    QVector<int> ids;
    QStringList paths, captions;
    for (const TBrokenShortcut& s : shortcuts) {
        TBrowseRequest request;
        request.Title = QStringLiteral("Файл для ярлыка «%1»").arg(s.Caption);
        request.FilterName = QStringLiteral("Все файлы");
        request.Folder = StartFolder(s.Path);
        request.FileName = QFileInfo(s.Path).fileName();
        std::unique_ptr<QFileDialog> dialog(TFilenameEdit::CreateDialog(parent, request));
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            break; // the rest are left as they are; the ones chosen so far are stored
        ids << s.Id;
        paths << dialog->selectedFiles().first();
        captions << s.Caption;
    }
    return StoreRepoints(ids, paths, captions);
}

// Walks the chosen folder once for all the shortcuts and then pairs them with the files by name.
// Only a name found exactly once is repointed; names not found or found several times are just
// reported. Nothing is stored before the user agrees.
QVector<int> TRepairController::RepointBySearch(const QVector<TBrokenShortcut>& shortcuts,
                                                QWidget* parent) {
    if (shortcuts.isEmpty())
        return {};
    const std::optional<QString> folder =
        ChooseFolder(parent, QStringLiteral("Где искать файлы с теми же именами"),
                     StartFolder(shortcuts.first().Path));
    if (!folder)
        return {};
    // Shortcuts sharing a file name need it looked for only once. A path with no file part, such
    // as one ending in a slash, adds nothing here and ends up among those not found.
    QSet<QString> names;
    for (const TBrokenShortcut& s : shortcuts)
        if (!QFileInfo(s.Path).fileName().isEmpty())
            names.insert(QFileInfo(s.Path).fileName());
    const std::optional<QStringList> found = FindFilesNamed(parent, *folder, names);
    if (!found)
        return {};
    QHash<QString, QStringList> byName;
    for (const QString& file : *found)
        byName[QFileInfo(file).fileName()] << file;
    QVector<int> ids;
    QStringList paths, captions, lines, none, several;
    for (const TBrokenShortcut& s : shortcuts) {
        const QStringList matches = byName.value(QFileInfo(s.Path).fileName());
        // Several shortcuts with the same file name all receive the same single match.
        if (matches.size() == 1) {
            ids << s.Id;
            paths << matches.first();
            captions << s.Caption;
            lines << QStringLiteral("«%1» → %2").arg(s.Caption, matches.first());
        } else if (matches.isEmpty()) {
            none << s.Caption;
        } else {
            several << QStringLiteral("«%1»: найдено файлов %2").arg(s.Caption).arg(matches.size());
        }
    }
    QString report;
    if (!none.isEmpty())
        report += QStringLiteral("\n\nНе найден файл с тем же именем:\n") + NameList(none);
    if (!several.isEmpty())
        report += QStringLiteral("\n\nНайдено несколько файлов с тем же именем (укажите файл "
                                 "сами):\n") +
                  NameList(several);
    // With nothing to store there is no question to ask, so the report is shown as an error
    // instead.
    if (ids.isEmpty()) {
        F.Messages->Error(QStringLiteral("В папке «%1» ни для одного ярлыка не найден "
                                         "единственный файл с тем же именем.")
                              .arg(*folder) +
                          report);
        return {};
    }
    // The report goes into the question as well, so the user sees which shortcuts will be left as
    // they are before agreeing.
    if (!F.Messages->Question(QStringLiteral("Указать ярлыкам найденные файлы?\n") +
                              NameList(lines) + report))
        return {};
    return StoreRepoints(ids, paths, captions);
}

QVector<int> TRepairController::DeleteBroken(const QVector<TBrokenShortcut>& shortcuts) {
    if (shortcuts.isEmpty())
        return {};
    QVector<int> ids;
    QStringList captions;
    for (const TBrokenShortcut& s : shortcuts) {
        ids << s.Id;
        captions << s.Caption;
    }
    // A single shortcut is named in the question itself; for more, the count comes first and
    // NameList shortens the captions.
    if (!F.Messages->Question((
            shortcuts.size() == 1 ? QStringLiteral("Удалить ярлык «%1»?").arg(captions.first())
                                  : QStringLiteral("Удалить ярлыки (%1)?\n").arg(shortcuts.size()) +
                                        NameList(captions))))
        return {};
    // Opened only after the user has agreed, so a refusal starts no undo step.
    const TUndoStep undoStep(F.Undo, TUndoKind::DocDelete);
    TBatchResult deleted;
    try {
        TBatchProgress progress(F.Window, QStringLiteral("Удалено ярлыков: %1 из %2"),
                                int(ids.size()));
        deleted = F.Catalogue->DeleteShortcuts(ids, [&] { progress.Step(); });
    } catch (const EDatabaseError& e) {
        // The refill reads the database that has just failed and may throw too. That second error
        // is swallowed so that the one explaining the failed deletion reaches the caller.
        try {
            F.FillList();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не удалены: ") + e.Message());
    }
    if (deleted.Result == TRowResult::Unaddressable)
        return {};
    // a row another program deleted is not broken any more either
    F.ListStored(0, QList<int>(ids.begin(), ids.end()));
    // All the requested IDs are returned, including rows that were already gone.
    return ids;
}

void TRepairController::CheckShortcuts() {
    // Has to come before the reading below, so that rows still being edited are stored first.
    F.Catalogue->StoreRowsInEditing();
    // the place of every group in the tree
    const QHash<int, QString> groups = GroupPaths(F.Tree);
    // Stands in as the place of a shortcut whose group isn't in the map: the text of the tree's
    // first node, or a fixed name when the tree is empty.
    const QString root =
        F.Tree->NodeCount() > 0 ? F.Tree->NodeAt(0)->Text() : QStringLiteral("Все документы");
    // every shortcut of the catalogue, read apart from the list's table
    QVector<TBrokenShortcut> all;
    // Collects shortcuts whether or not their files exist; despite the element type, no file is
    // tested here.
    F.Catalogue->EveryShortcut([&](const TListedShortcut& s) {
        if (s.Id == UnaddressableId)
            return; // no command could mend it
        all.append({s.Id, QString::fromUtf8(s.Name), groups.value(s.GroupId, root),
                    QString::fromUtf8(s.Path)});
    });
    // The dialog takes over the collected rows and reaches the repairs through three handlers,
    // each returning the IDs it dealt with. They capture this, which holds because the dialog
    // lives only within this call.
    TfmBrokenShortcuts dialog(
        std::move(all),
        [this](const QVector<TBrokenShortcut>& s, QWidget* parent) {
            return RepointByBrowse(s, parent);
        },
        [this](const QVector<TBrokenShortcut>& s, QWidget* parent) {
            return RepointBySearch(s, parent);
        },
        [this](const QVector<TBrokenShortcut>& s, QWidget*) { return DeleteBroken(s); }, F.Window);
    dialog.exec();
}

// Offers the repairs of the check window for one shortcut, by passing a list of one to the same
// methods. Their returned IDs aren't needed here.
void TRepairController::OpenBrokenShortcut(const TBrokenShortcut& shortcut) {
    QMessageBox box(
        QMessageBox::Warning, F.Title,
        QStringLiteral("Файл ярлыка «%1» не найден:\n%2").arg(shortcut.Caption, shortcut.Path),
        QMessageBox::NoButton, F.Window);
    box.setObjectName(QStringLiteral("fmBrokenOpen"));
    box.setInformativeText(QStringLiteral("Можно указать ярлыку другой файл, найти файл с тем же "
                                          "именем в папке или удалить ярлык."));
    QPushButton* repoint = box.addButton(QStringLiteral("Указать файл…"), QMessageBox::ActionRole);
    repoint->setObjectName(QStringLiteral("btnRepoint"));
    QPushButton* search = box.addButton(QStringLiteral("Найти в папке…"), QMessageBox::ActionRole);
    search->setObjectName(QStringLiteral("btnSearch"));
    QPushButton* remove = box.addButton(QStringLiteral("Удалить…"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("btnDelete"));
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter and Escape both land on Cancel, which matches none of the branches below, so a stray
    // key changes nothing.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* chosen = box.clickedButton();
    if (chosen == repoint)
        RepointByBrowse({shortcut}, F.Window);
    else if (chosen == search)
        RepointBySearch({shortcut}, F.Window);
    else if (chosen == remove)
        DeleteBroken({shortcut});
}

// Opens a shortcut by its path and offers repair only when the file is confirmed missing; other
// failures get the ordinary message.
void TRepairController::OpenTrayShortcut(int id, const QString& caption, const QString& path) {
    // The second argument is the path's folder with its slash: "/home/u/a.txt" gives "/home/u/".
    // Without a slash lastIndexOf returns -1, and the folder is empty.
    const TOpenResult result =
        F.Shell->Open(path, path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    if (result == TOpenResult::Opened && id != UnaddressableId && F.NoteOpened)
        F.NoteOpened(id);
    // Every result but FileNotFound goes to SayOpenFailure, Opened included. A shortcut without a
    // usable ID ends here too, since no repair could be stored for it.
    if (result != TOpenResult::FileNotFound || id == UnaddressableId) {
        F.SayOpenFailure(result, path);
        return;
    }
    // the tray has no marks: the file is asked about away from the window, a second at most
    const std::optional<QStringList> answer = RunAside(
        [path] {
            return QStringList{QString::number(TPathChecker::Stat(QFile::encodeName(path)))};
        },
        1000);
    // No answer in time becomes -1, which matches neither code below, so a file on a slow disk
    // isn't taken for a missing one.
    const int error = answer && !answer->isEmpty() ? answer->first().toInt() : -1;
    // ENOTDIR means that a part of the path is a file rather than a folder, so the target can't
    // exist either. Other errors, such as denied access, don't prove the file is gone.
    if (error == ENOENT || error == ENOTDIR)
        OpenBrokenShortcut({id, caption, QString(), path});
    else
        F.SayOpenFailure(result, path);
}
