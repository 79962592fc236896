// Moving shortcuts to another group through the move dialog, and files and folders dropped
// from the file manager, which become shortcuts of the selected group.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/BatchProgress.h"
#include "tree/Move.h"
#include <QMimeData>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <QVector>
#include <exception>

namespace {

// One entry of a drop: a local path that can be stored as text, or a name that cannot.
struct TDroppedPath {
    QString Path;
    bool Storable = true;
};

// The local path a file: URL names, from its raw bytes, so that a file name that is not valid
// UTF-8 is told apart instead of being turned into a path that names no file. False for
// anything that is not a file of this machine.
bool LocalPathOf(const QUrl& url, TDroppedPath& out) {
    if (!url.isValid() || !url.isLocalFile())
        return false;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return false;
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (raw.isEmpty() || raw.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out.Path = utf8.decode(raw);
    out.Storable = !utf8.hasError();
    return true;
}

// The file-name part: everything after the last "/". A trailing "/" of a folder does not count,
// so "/home/u/Docs/" is named "Docs"; the root folder "/" has an empty name.
QString FileNamePart(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void TfmMain::sbDocMoveClick(QObject*) {
    if (ListView->SelCount() == 0)
        return;
    CheckShortcutsAddressable();

    auto release = qScopeGuard([this] {
        delete fmMove;
        fmMove = nullptr;
    });
    const int result = OpenMoveDialog();
    TTreeNode* picked = fmMove->tvMove->Selected();
    const int index = fmMove->tvMove->AbsoluteIndexOf(picked);

    std::exception_ptr failure;
    QStringList gone;
    bool groupGone = false;
    if (result == QDialog::Accepted && picked) {
        try {
            if (picked->StateIndex != -1 &&
                !taGroup->Locate(QStringLiteral("ID"), picked->StateIndex))
                groupGone = true;
            else
                gone = MoveSelectedShortcuts(picked->StateIndex);
        } catch (...) {
            // The tree and the list still show where things are before the failure is reported.
            failure = std::current_exception();
        }
    }
    const QString pickedName = picked ? picked->Text() : QString();
    // Whatever the result, the main tree then shows the group last picked in the dialog.
    if (!groupGone && index >= 0 && index < TreeView->NodeCount())
        TreeView->Select(TreeView->NodeAt(index));
    release.dismiss();
    delete fmMove;
    fmMove = nullptr;
    if (groupGone) {
        ReportGroupGone(pickedName);
        return;
    }
    ListStoredShortcuts(0);
    if (failure)
        std::rethrow_exception(failure);
    ReportShortcutsGone(gone);
}

bool TfmMain::WMDropFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    QVector<TDroppedPath> paths;
    for (const QUrl& url : data->urls()) {
        TDroppedPath path;
        if (LocalPathOf(url, path))
            paths.append(path);
    }
    if (paths.isEmpty())
        return false;

    const TTreeNode* node = TreeView->Selected();
    const int groupId = node ? node->StateIndex : -1;
    if (groupId != -1 && !taGroup->Locate(QStringLiteral("ID"), groupId)) {
        ReportGroupGone(node->Text());
        return true;
    }
    QStringList refused;
    // One transaction: every file of the drop is added, or (on a failure) none.
    try {
        TBatchProgress progress(this, QStringLiteral("Добавлено ярлыков: %1 из %2"),
                                int(paths.size()));
        taDocs->StartTransaction();
        for (const TDroppedPath& path : paths) {
            if (!path.Storable) {
                refused << path.Path;
                continue;
            }
            taDocs->Append();
            taDocs->FieldByName(QStringLiteral("GroupID")).SetAsInteger(groupId);
            taDocs->FieldByName(QStringLiteral("Name")).SetAsString(FileNamePart(path.Path));
            taDocs->FieldByName(QStringLiteral("Path")).SetAsString(path.Path);
            taDocs->Post();
            progress.Step();
        }
        taDocs->Commit();
    } catch (const EDatabaseError& e) {
        taDocs->Rollback();
        taDocs->CancelQuietly();
        try {
            LoadDocList();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не добавлены: ") + e.Message());
    } catch (...) {
        taDocs->Rollback();
        taDocs->CancelQuietly();
        throw;
    }
    ListStoredShortcuts(0);
    if (!refused.isEmpty())
        FPlatform.Messages->Error(
            (refused.size() == 1 ? QStringLiteral("Имя файла не может быть сохранено: %1")
                                 : QStringLiteral("Имена файлов не могут быть сохранены:\n%1"))
                .arg(refused.join(QLatin1Char('\n'))));
    return true;
}

QVector<int> TfmMain::SelectedShortcutIds() const {
    CheckShortcutsAddressable();
    QVector<int> ids;
    for (int i = 0; i < ListView->Count(); ++i)
        if (ListView->Item(i)->Selected())
            ids << ListView->Item(i)->StateIndex;
    return ids;
}

QStringList TfmMain::MoveSelectedShortcuts(int groupId) {
    CheckShortcutsAddressable();
    if (groupId == UnaddressableId)
        throw EDatabaseError(QStringLiteral("В эту группу нельзя перемещать: её номер (ID) в "
                                            "таблице не является 32-разрядным целым числом."));
    QVector<int> ids;
    QStringList captions;
    for (int i = 0; i < ListView->Count(); ++i)
        if (ListView->Item(i)->Selected()) {
            ids << ListView->Item(i)->StateIndex;
            captions << ListView->Item(i)->Caption();
        }
    QStringList gone;
    try {
        TBatchProgress progress(this, QStringLiteral("Перемещено ярлыков: %1 из %2"),
                                int(ids.size()));
        taDocs->StartTransaction();
        for (int i = 0; i < ids.size(); ++i) {
            if (!taDocs->Locate(QStringLiteral("ID"), ids[i])) {
                gone << captions[i];
                continue;
            }
            taDocs->Edit();
            taDocs->FieldByName(QStringLiteral("GroupID")).SetAsInteger(groupId);
            taDocs->Post();
            progress.Step();
        }
        taDocs->Commit();
    } catch (const EDatabaseError& e) {
        taDocs->Rollback();
        taDocs->CancelQuietly();
        throw EDatabaseError(QStringLiteral("Ярлыки не перемещены: ") + e.Message());
    } catch (...) {
        taDocs->Rollback();
        taDocs->CancelQuietly();
        throw;
    }
    return gone;
}
