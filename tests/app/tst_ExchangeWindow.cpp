// SPDX-License-Identifier: GPL-3.0-or-later
// Import and export from the window: the actions of the menu "Каталог", the real (non-native)
// file dialog answered, the progress window seen while another program holds a table, the
// summary read, the imported group selected and the import undone with Ctrl+Z as one step;
// refused files change nothing and say why in Russian.

#include "catalog/history/UndoStack.h"
#include "catalog/history/Usage.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/TestWindow.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <memory>

namespace {
QByteArray Hash(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

bool Write(const QString& file, const QByteArray& data) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Answers the windows a command opens, as a user would, polling for them: the file dialog (its
// file name typed, the filter chosen), the progress window (Progress runs once it is seen) and
// the summary box (its text kept, then OK).
class TAnswers : public QObject {
public:
    QString File;
    QString Filter; // the file dialog's filter to choose; empty: as it is
    std::function<void(QProgressDialog*)> Progress;
    QStringList Seen; // objectNames, in order, each once
    QString Summary;
    QString Proposed; // the file name the dialog proposed for the filter chosen
    QFileDialog::Options DialogOptions;
    QStringList DialogFilters;
    TAnswers() {
        connect(&FPoll, &QTimer::timeout, this, [this] { Look(); });
        FPoll.start(10);
    }

private:
    QTimer FPoll;
    void Note(QWidget* w) {
        if (Seen.isEmpty() || Seen.last() != w->objectName())
            Seen << w->objectName();
    }
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                Note(w);
                DialogOptions = dialog->options();
                DialogFilters = dialog->nameFilters();
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!Filter.isEmpty()) {
                    // as a user picks it in the list of types
                    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                    const int index = combo->findText(Filter);
                    QVERIFY(index >= 0);
                    while (combo->currentIndex() < index)
                        QTest::keyClick(combo, Qt::Key_Down);
                    Proposed = name->text();
                }
                name->setText(File);
                QTest::keyClick(name, Qt::Key_Return); // as a user ends the dialog
                return;
            }
            if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
                if (Seen.contains(w->objectName()))
                    continue;
                Note(w);
                if (Progress)
                    Progress(progress);
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                Note(w);
                Summary = box->text();
                box->accept();
                return;
            }
        }
    }
};

// Another program holding the shortcut table for writing: a second connection's transaction.
struct THeldTable {
    explicit THeldTable(const std::string& file) : Db(file, SQLite::OPEN_READWRITE) {
        Db.exec("BEGIN IMMEDIATE");
    }
    void Release() {
        if (Held)
            Db.exec("COMMIT");
        Held = false;
    }
    SQLite::Database Db;
    bool Held = true;
};
} // namespace

class TExchangeWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importIsOneUndoStep();
    void cancelledImportStoresNothing();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void exportAsGtkBookmarks();
};

// The whole import as a user has it: dialog, progress, summary, the group selected, Ctrl+Z.
void TExchangeWindowTest::importIsOneUndoStep() {
    TTestWindow f;
    const int work = f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
    f.Catalogue.AddDoc(work, QStringLiteral("План"), QStringLiteral("/tmp/plan"));
    const QString file = f.Catalogue.Path() + QStringLiteral("/user-places.xbel");
    QVERIFY(Write(file, "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel>\n<xbel>\n"
                        " <bookmark href=\"file:///home/u\"><title>Домашняя</title></bookmark>\n"
                        " <folder><title>Проекты</title>\n"
                        "  <bookmark href=\"file:///srv/a\"><title>Очень длинное название "
                        "проекта номер один</title></bookmark>\n"
                        "  <bookmark href=\"file:///srv/b\"/>\n"
                        " </folder>\n"
                        " <bookmark href=\"file:///home/u/old\"><title>Старое</title><info>"
                        "<metadata owner=\"http://www.kde.org\"><IsHidden>true</IsHidden>"
                        "</metadata></info></bookmark>\n"
                        " <bookmark href=\"trash:/\"><title>Корзина</title></bookmark>\n"
                        "</xbel>\n"));
    QVERIFY(f.OpenShown());
    // the import waits for the held table as long as the test needs
    TSession::Default().SetBusyTimeout(TestWaitMs);
    THeldTable held(f.Catalogue.File("Docs.db"));
    TAnswers answers;
    answers.File = file;
    QString progressText;
    answers.Progress = [&](QProgressDialog* progress) {
        progressText = progress->labelText();
        QVERIFY(progress->isModal());
        held.Release();
    };
    QVERIFY(TriggerAction(f.W(), "actionImport"));
    QCOMPARE(answers.Seen, (QStringList{"fmImportFile", "fmWorkProgress", "fmImportSummary"}));
    QVERIFY(answers.DialogOptions.testFlag(QFileDialog::DontUseNativeDialog));
    for (const char* filter : {"Закладки XBEL (*.xbel *.xml)", "Места KDE (user-places.xbel)",
                               "CSV (*.csv)", "JSON (*.json)", "Закладки GTK (bookmarks)"})
        QVERIFY2(answers.DialogFilters.contains(QString::fromUtf8(filter)), filter);
    QVERIFY2(progressText.contains(QStringLiteral("«user-places.xbel»")), qPrintable(progressText));
    // three shortcuts in the new group and its subgroup; one hidden place, one non-file, one
    // name cut: each told
    QVERIFY2(answers.Summary.startsWith(
                 QStringLiteral("Импортировано 3 ярлыка в 2 группы из файла «user-places.xbel».")),
             qPrintable(answers.Summary));
    for (const QString& line :
         {QStringLiteral("Пропущено закладок не на файлы (sftp://, trash:/ и других): 1."),
          QStringLiteral("Не импортировано мест KDE, скрытых в боковой панели: 1"),
          QStringLiteral("Обрезано названий длиннее 30 символов: 1.")})
        QVERIFY2(answers.Summary.contains(line), qPrintable(answers.Summary));
    // the imported group is selected and listed
    QCOMPARE(f.Tree()->Selected()->Text(), QStringLiteral("user-places"));
    QCOMPARE(f.Captions(), QStringList{QStringLiteral("Домашняя")});
    QCOMPARE(int(f.Catalogue.Docs().size()), 4);
    QCOMPARE(int(f.Catalogue.Groups().size()), 3);
    // the record of use has the imported shortcuts' time of adding, and none for the old one
    QVector<qint32> ids;
    for (const TDocRow& row : f.Catalogue.Docs())
        ids << row.ID;
    const QHash<qint32, TUsage::TRecord> records = TUsage(f.Catalogue.DbDir()).Records(ids);
    for (const TDocRow& row : f.Catalogue.Docs())
        QVERIFY2(records.value(row.ID).Added.isValid() == (row.Name != QStringLiteral("План")),
                 qPrintable(row.Name));
    QVERIFY(TriggerAction(f.W(), "actionViewTable"));
    auto* table = f.Find<QTreeView>(QStringLiteral("ListViewReport"));
    int added = -1;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        if (table->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Добавлен"))
            added = c;
    QVERIFY(added >= 0);
    QVERIFY(!table->model()->index(0, added).data().toString().isEmpty());

    // Ctrl+Z takes the whole import back, one step
    QCOMPARE(f.W().findChild<TUndoStack*>()->UndoText(),
             QStringLiteral("добавление 3 ярлыков и 2 групп"));
    f.W().activateWindow(); // the window has the keyboard again once the summary is closed
    QVERIFY(QTest::qWaitForWindowActive(&f.W(), TestWaitMs));
    QTest::keyClick(f.List()->ActiveView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(f.Catalogue.Docs().size()), 1);
    QCOMPARE(int(f.Catalogue.Groups().size()), 1);
    QCOMPARE(f.NodeTexts(),
             (QStringList{QStringLiteral("Все документы"), QStringLiteral("Работа")}));
    QTest::keyClick(f.List()->ActiveView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(f.Catalogue.Docs().size()), 1); // nothing before it to undo
    QVERIFY(f.Platform.Messages->Log.isEmpty());
}

// "Отмена" while the import waits for the table: the transaction is rolled back whole.
void TExchangeWindowTest::cancelledImportStoresNothing() {
    TTestWindow f;
    f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
    const QString file = f.Catalogue.Path() + QStringLiteral("/list.csv");
    QVERIFY(Write(file, "kind,id,parent,name,path,notes\r\ngroup,1,0,G,,\r\n"
                        "shortcut,,1,a,/a,\r\nshortcut,,0,b,/b,\r\n"));
    QVERIFY(f.OpenShown());
    TSession::Default().SetBusyTimeout(TestWaitMs);
    const QByteArray groups = Hash(QString::fromStdString(f.Catalogue.File("Group.db")));
    THeldTable held(f.Catalogue.File("Docs.db"));
    TAnswers answers;
    answers.File = file;
    answers.Progress = [&](QProgressDialog* progress) {
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        cancel->click();
        held.Release();
    };
    QVERIFY(TriggerAction(f.W(), "actionImport"));
    QCOMPARE(answers.Seen, (QStringList{"fmImportFile", "fmWorkProgress"}));
    QCOMPARE(Hash(QString::fromStdString(f.Catalogue.File("Group.db"))), groups);
    QVERIFY(f.Catalogue.Docs().empty());
    QVERIFY(f.Platform.Messages->Log.isEmpty());
    QVERIFY(!f.W().findChild<TUndoStack*>()->CanUndo());
}

void TExchangeWindowTest::refusedFileChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("malformed XBEL") << "broken.xbel" << QByteArray("<xbel>\n<folder>\n</xbel>")
                                    << "это не файл XBEL: ошибка в строке 3";
    QTest::newRow("CSV of another shape")
        << "list.csv" << QByteArray("kind,id,parent,name,path,notes\r\nshortcut,,0,a\r\n")
        << "это не файл CSV каталога: ошибка в строке 2";
    QTest::newRow("JSON of another shape")
        << "c.json" << QByteArray("[1, 2]") << "это не каталог в формате JSON";
    QTest::newRow("not UTF-8") << "bookmarks" << QByteArray("file:///tmp/a \xff\xfe\n")
                               << "файл не в кодировке UTF-8";
}

void TExchangeWindowTest::refusedFileChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    TTestWindow f;
    f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
    const QString file = f.Catalogue.Path() + QLatin1Char('/') + name;
    QVERIFY(Write(file, content));
    QVERIFY(f.OpenShown());
    const QByteArray groups = Hash(QString::fromStdString(f.Catalogue.File("Group.db")));
    const QByteArray docs = Hash(QString::fromStdString(f.Catalogue.File("Docs.db")));
    // the backup made as the catalogue opened is the only one, before and after
    const QStringList backups = QDir(f.Catalogue.DbDir() + QStringLiteral("/backup"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    TAnswers answers;
    answers.File = file;
    QVERIFY(TriggerAction(f.W(), "actionImport"));
    QCOMPARE(f.Platform.Messages->Log.size(), 1);
    const QString text = f.Platform.Messages->Log.first().Text;
    QVERIFY2(text.startsWith(QStringLiteral("Файл «%1» не импортирован: ").arg(name)) &&
                 text.contains(why) && text.endsWith(QStringLiteral("Каталог не изменён.")),
             qPrintable(text));
    QCOMPARE(Hash(QString::fromStdString(f.Catalogue.File("Group.db"))), groups);
    QCOMPARE(Hash(QString::fromStdString(f.Catalogue.File("Docs.db"))), docs);
    QCOMPARE(QDir(f.Catalogue.DbDir() + QStringLiteral("/backup"))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             backups);
    QVERIFY(!f.W().findChild<TUndoStack*>()->CanUndo());
}

// GTK bookmarks chosen in the dialog: the folders written, the shortcuts to files left out and
// said so.
void TExchangeWindowTest::exportAsGtkBookmarks() {
    TTestWindow f;
    const QString folder = f.MakeFolder(QStringLiteral("Проекты"));
    const QString plain = f.MakeFile(QStringLiteral("a.txt"));
    const int work = f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
    f.Catalogue.AddDoc(work, QStringLiteral("Мои проекты"), folder);
    f.Catalogue.AddDoc(work, QStringLiteral("Файл"), plain);
    f.Catalogue.AddDoc(0, QStringLiteral("Ещё файл"), plain);
    QVERIFY(f.OpenShown());
    const QString out = f.Catalogue.Path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(out));
    TAnswers answers;
    answers.File = out + QStringLiteral("/bookmarks");
    answers.Filter = QStringLiteral("Закладки GTK, только папки (bookmarks)");
    QVERIFY(TriggerAction(f.W(), "actionExport"));
    QCOMPARE(answers.Seen, (QStringList{"fmExportFile", "fmExportSummary"}));
    QCOMPARE(answers.Proposed, QStringLiteral("bookmarks")); // the name GTK reads
    QFile written(out + QStringLiteral("/bookmarks"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()),
             QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded()) +
                 QStringLiteral(" Мои проекты\n"));
    QVERIFY2(answers.Summary.contains(QStringLiteral("записано папок: 1")) &&
                 answers.Summary.contains(
                     QStringLiteral("2 ярлыка не записаны: закладки GTK хранят только папки")),
             qPrintable(answers.Summary));
}

QTEST_MAIN(TExchangeWindowTest)
#include "tst_ExchangeWindow.moc"
