// SPDX-License-Identifier: GPL-3.0-or-later
// The backups window: a backup made from it and listed with its counts, a restore that puts the
// rows back and shows them (the replaced tables one more backup), and a restore refused while
// a second program holds the catalogue's lock, which changes nothing and leaves the window
// holding its own lock again.

#include "catalog/history/Backup.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "support/TestWindow.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
QByteArray Hash(const std::string& file) {
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Runs steps on the backups window once it is shown, then closes it; a summary box a step
// opens is read and closed.
class TBackupsSteps : public QObject {
public:
    std::function<void(QDialog*)> Steps;
    QString Summary;
    bool Ran = false;
    TBackupsSteps() {
        connect(&FPoll, &QTimer::timeout, this, [this] { Look(); });
        FPoll.start(10);
    }

private:
    QTimer FPoll;
    bool FRunning = false;
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                Summary = box->text();
                box->accept();
                return;
            }
            if (w->objectName() == QLatin1String("fmBackups") && !FRunning && !Ran) {
                FRunning = true;
                // outside the poll's timer, which does not fire again while its slot runs
                QTimer::singleShot(0, this, [this, d = qobject_cast<QDialog*>(w)] {
                    Steps(d);
                    Ran = true;
                    d->reject();
                });
                return;
            }
        }
    }
};

QTreeWidget* List(QDialog* d) {
    return d->findChild<QTreeWidget*>(QStringLiteral("lvBackups"));
}
void Click(QDialog* d, const char* name) {
    d->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}
} // namespace

class TBackupsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makeAndRestore();
    void restoreRefusedUnderAnotherProgram();
};

void TBackupsWindowTest::makeAndRestore() {
    TTestWindow f;
    const int work = f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
    const int inner = f.Catalogue.AddGroup(work, QStringLiteral("Письма"));
    f.Catalogue.AddDoc(inner, QStringLiteral("План"), QStringLiteral("/tmp/plan"));
    f.Catalogue.AddDoc(0, QStringLiteral("Отчёт"), QStringLiteral("/tmp/report"));
    QVERIFY(f.OpenShown());
    // a step of the tables that the restore replaces
    f.SelectRoot();
    f.SelectItems({QStringLiteral("Отчёт")});
    QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
    QCOMPARE(int(f.Catalogue.Docs().size()), 1);
    f.SelectGroup(inner);
    TBackupsSteps steps;
    steps.Steps = [&](QDialog* d) {
        // the first write's backup, before the delete
        QCOMPARE(List(d)->topLevelItemCount(), 1);
        Click(d, "btnBackupNow");
        QCOMPARE(List(d)->topLevelItemCount(), 2);
        QTreeWidgetItem* item = List(d)->topLevelItem(0);
        // the local time of the stamp, the size and the counts
        const QString stamp = item->data(0, Qt::UserRole).toString();
        QVERIFY(Backup::IsStamp(stamp));
        QDateTime utc = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        utc.setTimeSpec(Qt::UTC);
        // (with milliseconds when the first write's backup fell in the same second)
        QVERIFY2(item->text(0).startsWith(
                     utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
                 qPrintable(item->text(0)));
        QVERIFY2(item->text(1).contains(QStringLiteral("кБ")), qPrintable(item->text(1)));
        QCOMPARE(item->text(2), QStringLiteral("2"));
        QCOMPARE(item->text(3), QStringLiteral("1"));
        // another program empties the shortcuts; the restore brings them back
        TestRows::Exec(f.Catalogue.File("Docs.db"), "DELETE FROM Docs");
        List(d)->setCurrentItem(item);
        Click(d, "btnRestore");
        QCOMPARE(List(d)->topLevelItemCount(), 3); // the replaced tables are one more backup
        QCOMPARE(List(d)->topLevelItem(0)->text(3), QStringLiteral("0"));
    };
    QVERIFY(TriggerAction(f.W(), "actionShowBackups"));
    QVERIFY(steps.Ran);
    QVERIFY2(steps.Summary.startsWith(QStringLiteral("Каталог восстановлен из копии от ")),
             qPrintable(steps.Summary + f.Platform.Messages->Texts().join(QLatin1Char('|'))));
    QCOMPARE(f.Platform.Messages->Texts().size(), 2); // the delete's question, then the restore's
    QVERIFY(f.Platform.Messages->Texts().last().startsWith(
        QStringLiteral("Восстановить каталог из копии от ")));
    QCOMPARE(int(f.Catalogue.Docs().size()), 1);
    // shown again, the selected group kept
    QCOMPARE(f.Tree()->Selected()->StateIndex, inner);
    QCOMPARE(f.Captions(), QStringList{QStringLiteral("План")});
    // the history was that of the replaced tables: nothing of it is undone over the restored
    QVERIFY(TriggerAction(f.W(), "actionUndo"));
    QCOMPARE(f.W().findChild<TStatusBar*>(QStringLiteral("StatusBar"))->Panel(0).Text,
             QStringLiteral("Нечего отменять"));
    QCOMPARE(int(f.Catalogue.Docs().size()), 1);
}

void TBackupsWindowTest::restoreRefusedUnderAnotherProgram() {
    TTestWindow f;
    f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
    f.Catalogue.AddDoc(0, QStringLiteral("Отчёт"), QStringLiteral("/tmp/report"));
    QVERIFY(f.OpenShown());
    QVERIFY(!Backup::Make(f.Catalogue.DbDir()).isEmpty());
    TestRows::Exec(f.Catalogue.File("Docs.db"), "DELETE FROM Docs");
    const QByteArray groups = Hash(f.Catalogue.File("Group.db"));
    const QByteArray docs = Hash(f.Catalogue.File("Docs.db"));
    // a second program with the catalogue open holds the lock shared, as a window does
    QProcess other;
    other.start(QStringLiteral("flock"),
                {QStringLiteral("-s"), Backup::TCatalogueLock::FileName(f.Catalogue.DbDir()),
                 QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 600")});
    QVERIFY(other.waitForReadyRead(TestWaitMs));
    TBackupsSteps steps;
    steps.Steps = [&](QDialog* d) {
        QCOMPARE(List(d)->topLevelItemCount(), 1);
        Click(d, "btnRestore");
        QCOMPARE(List(d)->topLevelItemCount(), 1); // no backup of the replaced tables either
    };
    QVERIFY(TriggerAction(f.W(), "actionShowBackups"));
    QVERIFY(steps.Ran);
    const QStringList texts = f.Platform.Messages->Texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].startsWith(QStringLiteral("Каталог не восстановлен.\n\nКаталог открыт в "
                                                "другой запущенной программе (процесс ")),
             qPrintable(texts[1]));
    QCOMPARE(Hash(f.Catalogue.File("Group.db")), groups);
    QCOMPARE(Hash(f.Catalogue.File("Docs.db")), docs);
    // the window shows the tables still, and holds its lock again: with the other program
    // gone, a restore from outside is still refused
    QCOMPARE(f.NodeTexts(),
             (QStringList{QStringLiteral("Все документы"), QStringLiteral("Работа")}));
    other.kill();
    QVERIFY(other.waitForFinished(TestWaitMs));
    Backup::TCatalogueLock probe(f.Catalogue.DbDir());
    QVERIFY(!probe.TryExclusive());
    QVERIFY(probe.HeldElsewhere());
}

QTEST_MAIN(TBackupsWindowTest)
#include "tst_BackupsWindow.moc"
