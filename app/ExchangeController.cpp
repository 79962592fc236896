// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExchangeController.h"
#include "app/LongWork.h"
#include "catalog/exchange/Exchange.h"
#include "catalog/history/Backup.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "core/Catalogue.h"
#include "platform/Platform.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <limits>

namespace {
// Carries a catalogue import or export from the file dialog to the closing summary. Both slots
// take the same path: ask for a file, have the catalogue store its rows in editing, give Exchange
// the folder and the file inside RunLongWork, then word the result for the user. The hooks passed
// to Exchange report progress, test for cancelling and fill locals of the slot, which are read
// after RunLongWork has returned. Cancelling surfaces as TWorkCancelled and ends the command
// without a message, while an EError is put into the interface's language by Why. The two commands
// share FLastFolder, so each dialog opens where the last chosen file was.
const char* const AppTitle = "Ярлыкарь 1.0";

// "1 ярлык", "3 ярлыка", "5 ярлыков".
QString Counted(qint64 n, const char* one, const char* few, const char* many) {
    // The last digit picks the form and the last two digits take out the teens: 22 has d = 2, h =
    // 22 and gets few, while 12 and 112 have h = 12 and get many, as 11 does.
    const qint64 d = n % 10, h = n % 100;
    const char* word = d == 1 && h != 11                        ? one
                       : d >= 2 && d <= 4 && (h < 12 || h > 14) ? few
                                                                : many;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Whether a count takes the singular ("1 ярлык", "21 ярлык").
bool Single(qint64 n) {
    // This must agree with the first branch of Counted, because the summaries set a verb chosen
    // here beside a noun chosen there: 21 is single, 11 and 111 are not.
    return n % 10 == 1 && n % 100 != 11;
}

// Why a file was refused, in the interface's language: the readers' and the store's reasons
// by their kind, with the place in the file where they name one.
QString Why(const QString& message) {
    struct TRule {
        const char* Pattern;
        const char* Text;
    };
    // The first match wins, so order matters: the three XBEL rules with a known cause stand before
    // the general one for a line and column, which would otherwise match their messages too. %1
    // and %2 in a text stand for the captures of its pattern.
    static const TRule rules[] = {
        {"^not a valid XBEL file: line (\\d+), column (\\d+): a text or tag longer",
         "это не файл XBEL: в строке %1 текст или тег длиннее 16 МБ"},
        {"^not a valid XBEL file: line (\\d+), column (\\d+): document type",
         "файл XBEL в строке %1 объявляет тип документа или сущности: такие файлы не читаются"},
        {"^not a valid XBEL file: line (\\d+), column (\\d+): folders nested deeper",
         "папки файла вложены глубже 500 уровней (строка %1)"},
        {"^not a valid XBEL file: line (\\d+), column (\\d+)",
         "это не файл XBEL: ошибка в строке %1, столбце %2"},
        {"^not a valid CSV file: line (\\d+)", "это не файл CSV каталога: ошибка в строке %1"},
        {"^not a GTK bookmark file: line (\\d+)", "это не файл закладок GTK: ошибка в строке %1"},
        {"^not a catalogue in JSON", "это не каталог в формате JSON"},
        {"the file is not UTF-8 text", "файл не в кодировке UTF-8"},
        {": no such file$", "файл не найден"},
        {": is a folder$", "это папка, а не файл"},
        {"not a regular file|is a FIFO|is a device|a socket",
         "это не обычный файл (канал, устройство): такие файлы не читаются"},
        {"^the path of \"(.*)\" is longer than (\\d+) characters",
         "путь ярлыка «%1» длиннее %2 символов, а пути не обрезаются"},
        {"more than (\\d+) groups", "в файле больше %1 групп"},
        {"nested deeper than (\\d+) levels", "группы вложены глубже %1 уровней"},
        {"holds a control character", "название или примечание содержит управляющий символ"},
        {"^Каталог занят", nullptr},
    };
    for (const TRule& rule : rules) {
        // The patterns are searched for anywhere in the message unless they carry ^ or $, so a
        // reason that follows a path, such as ": no such file", is found by its end alone.
        const QRegularExpression re(QString::fromUtf8(rule.Pattern));
        const QRegularExpressionMatch m = re.match(message);
        if (!m.hasMatch())
            continue;
        // A rule with a null text marks a message to be passed on as it is; without this test it
        // would reach fromUtf8 and come out empty.
        if (!rule.Text)
            return message; // already said in the interface's language
        QString text = QString::fromUtf8(rule.Text);
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            if (text.contains(QStringLiteral("%") + QString::number(i)))
                text.replace(QStringLiteral("%") + QString::number(i), m.captured(i));
        return text;
    }
    // ExportCatalogue recognises this fallback by its opening words and puts its own sentence in
    // its place. Change the wording here and that test must change too, and no rule's text may
    // begin the same way.
    return QStringLiteral("файл не удалось прочитать или каталог не удалось записать");
}

// One row ties a filter's caption to the format written and to the suffix offered. The captions
// hold UTF-8 text, so they are converted with fromUtf8 before the dialog gets them.
struct TFilter {
    const char* Text;
    Exchange::TFormat Format;
    const char* Suffix; // added to a name without one; empty for none
};
// The formats export writes, in the file dialog's order. KDE's places are not among them: that
// file holds KDE's own entries (devices, system places), which an export would lose.
const TFilter ExportFilters[] = {
    {"Закладки XBEL (*.xbel)", Exchange::TFormat::Xbel, "xbel"},
    {"CSV (*.csv)", Exchange::TFormat::Csv, "csv"},
    {"JSON (*.json)", Exchange::TFormat::Json, "json"},
    {"Закладки GTK, только папки (bookmarks)", Exchange::TFormat::GtkBookmarks, ""},
};

QString Home() {
    return QDir::homePath();
}

// The folders where the desktops keep their bookmark files, for the dialog's side list.
QList<QUrl> BookmarkFolders() {
    // The home folder is listed unconditionally; the two others are added only when they exist, so
    // the side list has no dead entries on a desktop that lacks them.
    QList<QUrl> urls{QUrl::fromLocalFile(Home())};
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/gtk-3.0"),
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)})
        if (QFileInfo(folder).isDir())
            urls << QUrl::fromLocalFile(folder);
    return urls;
}
} // namespace

// The parts are copied, but the pointers in them are borrowed and must outlive the controller.
// Catalogue and Messages are used without a null test; Undo, ShowGroup and NoteAdded may be left
// empty. The actions are children of the controller and are deleted with it.
TExchangeController::TExchangeController(const TExchangeParts& parts, QObject* parent)
    : QObject(parent), F(parts) {
    setObjectName(QStringLiteral("ExchangeController"));
    FImport = new QAction(QIcon::fromTheme(QStringLiteral("document-import")),
                          QStringLiteral("Импорт…"), this);
    FImport->setObjectName(QStringLiteral("actionImport"));
    FImport->setStatusTip(QStringLiteral("Добавить в каталог закладки из файла XBEL, CSV, JSON, "
                                         "закладок GTK или мест KDE"));
    connect(FImport, &QAction::triggered, this, &TExchangeController::ImportFile);
    FExport = new QAction(QIcon::fromTheme(QStringLiteral("document-export")),
                          QStringLiteral("Экспорт…"), this);
    FExport->setObjectName(QStringLiteral("actionExport"));
    FExport->setStatusTip(
        QStringLiteral("Записать каталог в файл XBEL, CSV, JSON или закладки GTK"));
    connect(FExport, &QAction::triggered, this, &TExchangeController::ExportCatalogue);
    // The slots do not look at OnServer themselves. A disabled action does not emit triggered, so
    // this is where the commands are kept from a catalogue that has no folder to work on.
    if (F.OnServer) {
        // the exchange works on table files; a server has its own tools
        for (QAction* a : {FImport, FExport}) {
            a->setEnabled(false);
            a->setStatusTip(QStringLiteral("Импорт и экспорт работают с каталогом в папке, не "
                                           "на сервере"));
        }
    }
    FLastFolder = Home();
}

QString TExchangeController::DbDir() const {
    // the folder as the tables name their files, so that an import's rows are journaled under
    // the names the window's own writes use
    const QString groups = F.Catalogue->GroupsFile();
    // The file name is cut off at the last slash: "/home/u/cat/Groups" would give "/home/u/cat". A
    // name with no slash is relative to the current folder, hence the dot.
    const qsizetype slash = groups.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : groups.left(slash);
}

void TExchangeController::Refuse(const QString& what, const QString& why) {
    // Used for import only, since the text ends by saying that the catalogue is unchanged. Both
    // strings go into one arg call, so a percent sign in a file name is not taken for a
    // placeholder.
    F.Messages->Error(QStringLiteral("%1: %2.\n\nКаталог не изменён.").arg(what, why),
                      QString::fromUtf8(AppTitle));
}

void TExchangeController::ImportFile() {
    QFileDialog dialog(F.Window, QStringLiteral("Импорт закладок"), FLastFolder);
    dialog.setObjectName(QStringLiteral("fmImportFile"));
    // The side list set below is a feature of Qt's own dialog, so the desktop's native one is not
    // used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setSidebarUrls(BookmarkFolders());
    dialog.setNameFilters({QStringLiteral("Все закладки (*.xbel *.xml *.csv *.json bookmarks)"),
                           QStringLiteral("Закладки XBEL (*.xbel *.xml)"),
                           QStringLiteral("Места KDE (user-places.xbel)"),
                           QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)"),
                           QStringLiteral("Закладки GTK (bookmarks)"),
                           QStringLiteral("Все файлы (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    // Remembered before the import runs, so the next dialog opens here even if this file is
    // refused or the work is cancelled.
    FLastFolder = QFileInfo(file).absolutePath();
    const QFileInfo info(file);
    // completeBaseName drops only the last suffix: "links.2.xbel" gives "links.2". For a name like
    // ".xbel" nothing would be left, so the whole file name is taken and the group name is not
    // empty.
    const QString group =
        info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString shown = QStringLiteral("«%1»").arg(info.fileName());
    // Must come before the work starts: Exchange is given the folder and not the catalogue object,
    // so it works from what the tables hold.
    F.Catalogue->StoreRowsInEditing();

    const QString dir = DbDir();
    // These three outlive the try block because the hooks fill them by reference while the work
    // runs and the summary reads them afterwards.
    Exchange::TImportResult result;
    QStringList refused;
    QString backupFailure;
    try {
        RunLongWork(
            F.Window,
            [&](const TWorkProgress& p) {
                // the bar shows how far: the line says which pass
                return p.Phase.load() == 0 ? QStringLiteral("Проверка файла %1…").arg(shown)
                                           : QStringLiteral("Импорт из файла %1…").arg(shown);
            },
            true,
            [&](TWorkProgress& p) {
                Exchange::TImportHooks hooks;
                hooks.Refused = [&](const QString& line) { refused << line; };
                // Cancelling is tested at each report of progress, in this pass and in the writing
                // one. CheckCancelled leaves by an exception, which unwinds through Exchange to
                // the catch below.
                hooks.Checking = [&](int percent) {
                    p.Percent.store(percent);
                    p.CheckCancelled();
                };
                // Sits between the two passes. A cancel is honoured before the backup is begun;
                // then the phase switches the caption from checking to importing, and the
                // percentage starts again from zero for the second pass.
                hooks.BeforeWrite = [&] {
                    p.CheckCancelled();
                    p.Phase.store(1);
                    p.Percent.store(0);
                    // A backup that fails with a database error does not stop the import. The
                    // exception is held here, since letting it out of the hook would abort the
                    // work, and the summary mentions it later.
                    try {
                        Backup::Make(dir);
                    } catch (const EDatabaseError& e) {
                        backupFailure = e.Message();
                    }
                };
                hooks.Progress = [&](int percent) {
                    p.Percent.store(percent);
                    p.CheckCancelled();
                };
                // The written rows are asked for only if someone will use them: the undo stack or
                // the record of added shortcuts. Both read result.Written below, so a new user of
                // it must be added to this condition.
                hooks.Journal = F.Undo != nullptr || bool(F.NoteAdded);
                result = Exchange::ImportFile(dir, file, group, hooks);
            });
    } catch (const TWorkCancelled&) {
        return; // the transaction was rolled back: nothing stored
    } catch (const EError& e) {
        Refuse(QStringLiteral("Файл %1 не импортирован").arg(shown), Why(e.Message()));
        return;
    }
    // An import that journaled no rows records nothing, so the user gets no undo step that does
    // nothing.
    if (F.Undo && !result.Written.isEmpty()) {
        // one step: the rows the import stored, undone together
        TUndoStep step(F.Undo, TUndoKind::Change);
        F.Undo->Record(result.Written);
    }
    if (F.NoteAdded) {
        // the shortcuts the import added, as the undo step has them
        QVector<qint32> added;
        // A row with no state before and one after is an added row; changed rows and rows of other
        // tables are passed over. An ID outside the 32-bit range, say 3000000000, is left out, as
        // the cast would turn it into another number.
        for (const TJournalEntry& row : result.Written)
            if (!row.Before && row.After && row.Table == QLatin1String("Docs") &&
                row.Id >= std::numeric_limits<qint32>::min() &&
                row.Id <= std::numeric_limits<qint32>::max())
                added << qint32(row.Id);
        F.NoteAdded(added);
    }
    // Called before the summary opens, so the window already shows the imported group behind the
    // message.
    if (F.ShowGroup)
        F.ShowGroup(int(result.TargetId));

    // The verb has to agree with the number as the noun does: "Импортирован 21 ярлык", but
    // "Импортировано 5 ярлыков".
    const bool one = Single(result.Shortcuts);
    QStringList lines;
    lines << QStringLiteral("%1 %2 в %3 из файла %4.")
                 .arg(one ? QStringLiteral("Импортирован") : QStringLiteral("Импортировано"),
                      Counted(result.Shortcuts, "ярлык", "ярлыка", "ярлыков"),
                      Counted(result.Groups, "группу", "группы", "групп"), shown);
    // This line and the ones after it appear only when they have something to tell. They put the
    // number after a colon, so no word has to be declined to fit it.
    if (result.Skipped > 0)
        lines << QStringLiteral("Пропущено закладок не на файлы (sftp://, trash:/ и других): %1.")
                     .arg(result.Skipped);
    if (result.Hidden > 0)
        lines << QStringLiteral("Не импортировано мест KDE, скрытых в боковой панели: %1 (ярлык "
                                "не может быть скрытым).")
                     .arg(result.Hidden);
    if (result.Cut > 0)
        lines << QStringLiteral("Обрезано названий длиннее %1 символов: %2.")
                     .arg(result.NameWidth)
                     .arg(result.Cut);
    if (!refused.isEmpty()) {
        QStringList named;
        // At most five are named, each cut at its first ": " so that the reason after it is
        // dropped. With seven refused, five names are followed by "и ещё 2".
        for (const QString& line : refused.mid(0, 5))
            named << QStringLiteral("  ") + line.section(QStringLiteral(": "), 0, 0);
        if (refused.size() > 5)
            named << QStringLiteral("  и ещё %1").arg(refused.size() - 5);
        // The count is filled in first and the names last, so that a "%1" inside a refused name is
        // not replaced by a later arg.
        lines << QStringLiteral("Отклонено закладок: %1 (имя файла не в кодировке UTF-8 или с "
                                "управляющими символами):\n%2")
                     .arg(refused.size())
                     .arg(named.join(QLatin1Char('\n')));
    }
    if (!backupFailure.isEmpty())
        lines << QStringLiteral("Резервная копия перед импортом не сделана.");
    if (result.TooManyToJournal)
        lines << QStringLiteral("Импорт так велик, что его нельзя отменить клавишами Ctrl+Z: "
                                "каталог до него сохранён резервной копией (Каталог → "
                                "Резервные копии…).");
    else
        lines << QStringLiteral("Отменить импорт: Ctrl+Z.");
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(AppTitle),
                    lines.join(QStringLiteral("\n\n")), QMessageBox::Ok, F.Window);
    box.setObjectName(QStringLiteral("fmImportSummary"));
    box.exec();
}

void TExchangeController::ExportCatalogue() {
    QFileDialog dialog(F.Window, QStringLiteral("Экспорт каталога"), FLastFolder);
    dialog.setObjectName(QStringLiteral("fmExportFile"));
    // The handler below looks up the name field as a child widget, which only Qt's own dialog has.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSidebarUrls(BookmarkFolders());
    // Built in the order of ExportFilters and not sorted or filtered, because a position in this
    // list is used as an index into that array, both in the handler and after the dialog closes.
    QStringList filters;
    for (const TFilter& f : ExportFilters)
        filters << QString::fromUtf8(f.Text);
    dialog.setNameFilters(filters);
    // The suffix and the name match the first filter, which the dialog starts with; filterSelected
    // reports only later choices.
    dialog.setDefaultSuffix(QStringLiteral("xbel"));
    dialog.selectFile(QStringLiteral("Ярлыкарь.xbel"));
    // Keeps the suffix and the offered name in step with the format. The name in the field is
    // replaced at each change of filter, including one the user has typed.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        const int i = int(filters.indexOf(chosen));
        if (i < 0)
            return;
        const TFilter& f = ExportFilters[i];
        // For GTK the suffix is empty, which clears the one set by the previous filter; otherwise
        // "bookmarks" would be saved with an extension.
        dialog.setDefaultSuffix(QString::fromLatin1(f.Suffix));
        const QString name = f.Format == Exchange::TFormat::GtkBookmarks
                                 ? QStringLiteral("bookmarks")
                                 : QStringLiteral("Ярлыкарь.") + QString::fromLatin1(f.Suffix);
        // selectFile leaves a name field that has the focus alone: the name a format needs
        // goes into the field itself
        if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            field->setText(name);
        else
            dialog.selectFile(name);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    FLastFolder = QFileInfo(file).absolutePath();
    // The format follows the chosen filter, not the extension of the name. A filter that is not in
    // the list gives -1, which is raised to 0, the XBEL row.
    const int chosen = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
    const Exchange::TFormat format = ExportFilters[chosen].Format;
    const QString shown = QStringLiteral("«%1»").arg(QFileInfo(file).fileName());
    F.Catalogue->StoreRowsInEditing();

    const QString dir = DbDir();
    Exchange::TExportResult result;
    try {
        RunLongWork(
            F.Window,
            [&](const TWorkProgress& p) {
                // The caption shows a running count instead of a percentage, since the export hook
                // reports rows read and no total.
                return QStringLiteral("Экспорт в файл %1: прочитано ярлыков: %2")
                    .arg(shown)
                    .arg(p.Count.load());
            },
            true,
            [&](TWorkProgress& p) {
                Exchange::TExportHooks hooks;
                hooks.Progress = [&](qint64 rows) {
                    p.Count.store(rows);
                    p.CheckCancelled();
                };
                result = Exchange::ExportFile(dir, file, format, hooks);
            });
    } catch (const TWorkCancelled&) {
        return; // the file is replaced only once whole: it stays as it was
    } catch (const EError& e) {
        QString why = Why(e.Message());
        // Why's fallback speaks of reading a file and writing the catalogue, which does not fit an
        // export. It is replaced with a sentence that quotes the original message in brackets; a
        // reason Why did recognise is kept.
        if (why.startsWith(QStringLiteral("файл не удалось")))
            why = QStringLiteral("не удалось записать файл (%1)").arg(e.Message());
        // Refuse is not used here because it would add that the catalogue is unchanged, which
        // nobody doubts after an export.
        F.Messages->Error(QStringLiteral("Каталог не экспортирован в файл %1: %2.").arg(shown, why),
                          QString::fromUtf8(AppTitle));
        return;
    }
    QStringList lines;
    // In this format result.Shortcuts is shown as the number of folders written, and the count of
    // groups is not shown, as none are stored.
    if (format == Exchange::TFormat::GtkBookmarks) {
        lines << QStringLiteral("В закладки GTK %1 записано папок: %2. Группы не записаны: "
                                "закладки GTK не знают групп.")
                     .arg(shown)
                     .arg(result.Shortcuts);
        // Three words depend on the number: one gives "1 ярлык не записан … он указывает", three
        // give "3 ярлыка не записаны … они указывают".
        if (result.NotFolders > 0)
            lines << QStringLiteral("%1 %2: закладки GTK хранят только папки, а %3 на файлы "
                                    "или на то, чего нет.")
                         .arg(Counted(result.NotFolders, "ярлык", "ярлыка", "ярлыков"),
                              Single(result.NotFolders) ? QStringLiteral("не записан")
                                                        : QStringLiteral("не записаны"),
                              Single(result.NotFolders) ? QStringLiteral("он указывает")
                                                        : QStringLiteral("они указывают"));
        if (result.Repeated > 0)
            lines << QStringLiteral("%1 на уже записанные папки %2.")
                         .arg(Counted(result.Repeated, "ярлык", "ярлыка", "ярлыков"),
                              Single(result.Repeated) ? QStringLiteral("не повторён")
                                                      : QStringLiteral("не повторены"));
    } else {
        // The groups follow "в" in another case than in the import summary, so Counted gets other
        // forms, and few and many coincide: "в 1 группе", "в 3 группах", "в 5 группах".
        lines << QStringLiteral("Экспортировано: %1 в %2, в файл %3.")
                     .arg(Counted(result.Shortcuts, "ярлык", "ярлыка", "ярлыков"),
                          Counted(result.Groups, "группе", "группах", "группах"), shown);
    }
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(AppTitle),
                    lines.join(QStringLiteral("\n\n")), QMessageBox::Ok, F.Window);
    box.setObjectName(QStringLiteral("fmExportSummary"));
    box.exec();
}
