// SPDX-License-Identifier: GPL-3.0-or-later
// The file-name edit and the shortcut dialog's own rules, without a main window.
#include "controls/DBControls.h"
#include "core/Catalogue.h"
#include "platform/Platform.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include "support/Waits.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

// Tests how TFilenameEdit turns text into a file name and back, then how the shortcut dialog
// TfmDocs builds on it. Reading takes text that names an existing file whole and otherwise the
// first item of a command line; writing adds quotes where reading would cut the name. Browsing is
// tried both through the replaceable BrowseDialog function and with the real file dialog, and
// drops are sent as hand-made events. The cases share one temporary folder, filled once before the
// first test, and reach it through placeholders that Expand fills in.
class TestFilenameEdit : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Dir() const { return FDir.path(); }
    // Creates an empty file together with any missing folders above it; opening for writing is
    // enough to bring it into being.
    QString Make(const QString& name) {
        const QString path = Dir() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
    // $D in a case stands for the temporary folder, $H for the user's home folder, $0 for NUL.
    QString Expand(QString text) const {
        // The placeholders are needed because data rows are written before the folder's path is
        // known. A NUL needs one too, since a string made from a C literal ends at the first NUL.
        return text.replace(QStringLiteral("$D"), Dir())
            .replace(QStringLiteral("$H"), QDir::homePath())
            .replace(QStringLiteral("$0"), QString(QChar(u'\0')));
    }

private Q_SLOTS:
    // Runs once before all tests. Several rules depend on whether a file exists, so a name such as
    // "a b.txt" reads differently if it is missing here.
    void initTestCase() {
        Make(QStringLiteral("a b.txt"));
        Make(QStringLiteral("plain.txt"));
        // A name without a dot, for the check that the dialog's filter lists every file.
        Make(QStringLiteral("nodot"));
        Make(QStringLiteral("a\"b.txt"));
        QDir().mkpath(Dir() + QStringLiteral("/my folder"));
    }

    void readRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("missing, no blank") << "/no/such.txt"
                                           << "/no/such.txt";
        // Compare with the next row: both names hold a blank, and only the one that exists on disk
        // is taken whole.
        QTest::newRow("missing, blank cuts") << "/no/such file.txt"
                                             << "/no/such";
        QTest::newRow("existing with blank, unquoted") << "$D/a b.txt"
                                                       << "$D/a b.txt";
        QTest::newRow("existing folder with blank") << "$D/my folder"
                                                    << "$D/my folder";
        QTest::newRow("quoted, quotes dropped") << "\"$D/a b.txt\""
                                                << "$D/a b.txt";
        // What follows the closing quote is an argument and is dropped.
        QTest::newRow("quoted then argument") << "\"/x/a b.txt\" -p"
                                              << "/x/a b.txt";
        // Quotes switch the meaning of blanks on and off and are removed themselves: a, then "b c"
        // with its blank kept, then d make "ab cd"; the next blank is outside quotes and ends the
        // item.
        QTest::newRow("quotes inside an item") << "a\"b c\"d e"
                                               << "ab cd";
        // Tabs and line ends before the first item are skipped just like blanks.
        QTest::newRow("leading controls") << "\t\r\n  abc def"
                                          << "abc";
        QTest::newRow("tab separates") << "abc\tdef"
                                       << "abc";
        // A quote that is never closed runs to the end of the text, blanks included.
        QTest::newRow("unterminated quote") << "\"/x/a b"
                                            << "/x/a b";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
    }
    void readRule() {
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        TFilenameEdit edit;
        // SetText puts the text in as if it had been typed, without the quoting that SetFileName
        // does.
        edit.SetText(Expand(text));
        QCOMPARE(edit.FileName(), Expand(fileName));
    }

    void splitter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("none") << "" << QStringList();
        QTest::newRow("three") << " a  b\tc " << QStringList{"a", "b", "c"};
        QTest::newRow("quoted blank") << "\"a b\" c" << QStringList{"a b", "c"};
        // A pair of quotes with nothing inside still makes an item, an empty one, unlike blanks,
        // which make none.
        QTest::newRow("empty quotes") << "\"\" x" << QStringList{"", "x"};
        QTest::newRow("non-ASCII") << "Отчёт.doc «x»" << QStringList{"Отчёт.doc", "«x»"};
        // The opening quote alone already starts an item, so the result is one empty string and
        // not an empty list.
        QTest::newRow("lone quote") << "\"" << QStringList{""};
    }
    void splitter() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        // The splitter never looks at the disk; the test for an existing file belongs to reading
        // FileName.
        QCOMPARE(TFilenameEdit::SplitCommandLine(text), items);
    }

    void writeRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("plain") << "/x/plain.txt"
                               << "/x/plain.txt" << false;
        // Without the quotes the name would read back as "/x/a", cut at the blank, because no such
        // file exists.
        QTest::newRow("blank is quoted") << "/x/a b.txt"
                                         << "\"/x/a b.txt\"" << false;
        QTest::newRow("tab is quoted") << "/x/a\tb.txt"
                                       << "\"/x/a\tb.txt\"" << false;
        // Quotes already around the name are kept as they are and not doubled.
        QTest::newRow("already quoted") << "\"/x/a b.txt\""
                                        << "\"/x/a b.txt\"" << false;
        // Brackets, quotes, <, > and | are ordinary in Linux file names.
        QTest::newRow("less") << "/x/a<b"
                              << "/x/a<b" << false;
        QTest::newRow("greater") << "/x/a>b"
                                 << "/x/a>b" << false;
        // No quotes are added because there is no blank. The inner quote survives reading only
        // because the file exists; otherwise the splitter would remove it.
        QTest::newRow("quote inside, existing file") << "$D/a\"b.txt"
                                                     << "$D/a\"b.txt" << false;
        QTest::newRow("brackets and blank") << "/x/Счёт [март].pdf"
                                            << "\"/x/Счёт [март].pdf\"" << false;
        QTest::newRow("bar") << "/x/a|b"
                             << "/x/a|b" << false;
        QTest::newRow("quoted, bar inside") << "\"/x/a|b\""
                                            << "\"/x/a|b\"" << false;
        // What no Linux file can be named.
        QTest::newRow("embedded NUL") << "/x/a$0b"
                                      << "" << true;
        // The quotes do not hide the NUL: the name between them is checked too.
        QTest::newRow("quoted NUL") << "\"/x/a b$0\""
                                    << "" << true;
        // An empty name is accepted and clears the field, but a pair of quotes around nothing is
        // refused.
        QTest::newRow("empty between quotes") << "\"\""
                                              << "" << true;
    }
    // Sets a name over known text, then checks either the exception and the untouched text, or the
    // text shown and the way it reads back.
    void writeRule() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        name = Expand(name);
        shown = Expand(shown);
        TFilenameEdit edit;
        // Known text to start from, so that a refused name can be seen to leave the field alone.
        edit.SetText(QStringLiteral("before"));
        if (refused) {
            try {
                edit.SetFileName(name);
                // Reached only if nothing was thrown; QFAIL records the failure and leaves the
                // function.
                QFAIL("the name was accepted");
            } catch (const EPlatformError& e) {
                // The message repeats the name as it was given, quotes and NUL included.
                QCOMPARE(e.Message(), QStringLiteral("Неверное имя файла - ") + name);
            }
            QCOMPARE(edit.Text(), QStringLiteral("before"));
            return;
        }
        edit.SetFileName(name);
        QCOMPARE(edit.Text(), shown);
        // What is shown reads back as the name, without the quotes.
        QString bare = name;
        // FileName never returns the enclosing quotes, so they are taken off the expected name: a
        // name of n characters keeps the n - 2 between them.
        if (bare.startsWith(QLatin1Char('"')))
            bare = bare.mid(1, bare.size() - 2);
        QCOMPARE(edit.FileName(), bare);
    }

    void changeSignalOnEveryTextChange() {
        TFilenameEdit edit;
        QSignalSpy spy(&edit, &TFilenameEdit::OnChange);
        edit.SetFileName(QStringLiteral("/x/a b"));
        QTest::keyClicks(edit.Edit(), QStringLiteral("zz"));
        // One signal for the name set by code, even though it gains quotes on the way, and one for
        // each of the two keys typed.
        QCOMPARE(spy.count(), 3);
    }

    // The after-dialog event sees the text as it was before the choice.
    void browseChosen() {
        TFilenameEdit edit;
        const QString current = Dir() + QStringLiteral("/plain.txt");
        edit.SetFileName(current);
        TBrowseRequest asked;
        const QString chosen = Dir() + QStringLiteral("/a b.txt");
        // Stands in for the file dialog: it records what it was asked for and answers at once, so
        // nothing modal opens.
        edit.BrowseDialog = [&](QWidget*, const TBrowseRequest& r) -> std::optional<QString> {
            asked = r;
            return chosen;
        };
        QString eventName;
        QString textAtEvent;
        // The name comes as a reference that a receiver can change. The text is copied inside the
        // handler, because by the time the click returns the choice has already been written to
        // the field.
        connect(&edit, &TFilenameEdit::OnAfterDialog, this, [&](QObject*, QString& name, bool&) {
            eventName = name;
            textAtEvent = edit.Text();
        });
        QTest::mouseClick(edit.Button(), Qt::LeftButton);
        QCOMPARE(asked.Title, QStringLiteral("Список"));
        QCOMPARE(asked.FilterName, QStringLiteral("Все файлы (*.*)"));
        // The current name is split for the dialog: its folder is where to start, and its last
        // part is the file to offer.
        QCOMPARE(asked.Folder, Dir());
        QCOMPARE(asked.FileName, QStringLiteral("plain.txt"));
        QCOMPARE(eventName, chosen);
        QCOMPARE(textAtEvent, current);
        // The chosen path holds a blank, so it goes through the same quoting as any other name.
        QCOMPARE(edit.Text(), QLatin1Char('"') + chosen + QLatin1Char('"'));
        QCOMPARE(edit.FileName(), chosen);
    }

    void browseCancelled_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("eventName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("filePart");
        QTest::newRow("file in existing folder") << "$D/plain.txt"
                                                 << "$D/plain.txt"
                                                 << "$D"
                                                 << "plain.txt";
        // The folder falls back to home when it does not exist, but the file part is still
        // offered.
        QTest::newRow("missing folder") << "/no/such/x.txt"
                                        << "/no/such/x.txt"
                                        << "$H"
                                        << "x.txt";
        // A path ending in a slash names a folder only, so the dialog starts there and the event
        // gets an empty name.
        QTest::newRow("no file part") << "$D/"
                                      << ""
                                      << "$D"
                                      << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "$H"
                               << "";
    }
    // Cancelling still raises the after-dialog event, with the current name in place of a chosen
    // one, while the text stays and no change is signalled.
    void browseCancelled() {
        QFETCH(QString, text);
        QFETCH(QString, eventName);
        QFETCH(QString, folder);
        QFETCH(QString, filePart);
        TFilenameEdit edit;
        edit.SetText(Expand(text));
        TBrowseRequest asked;
        edit.BrowseDialog = [&](QWidget*, const TBrowseRequest& r) -> std::optional<QString> {
            asked = r;
            return std::nullopt;
        };
        QStringList names;
        connect(&edit, &TFilenameEdit::OnAfterDialog, this,
                [&](QObject*, QString& name, bool&) { names << name; });
        QSignalSpy changes(&edit, &TFilenameEdit::OnChange);
        edit.DoClick();
        // Comparing with a one-element list also proves that the event came exactly once.
        QCOMPARE(names, QStringList{Expand(eventName)});
        QCOMPARE(asked.Folder, Expand(folder));
        QCOMPARE(asked.FileName, filePart);
        QCOMPARE(edit.Text(), Expand(text));
        QCOMPARE(changes.count(), 0);
    }

    // The browse button's own dialog: where it starts, and names that Windows refuses taken
    // as they are.
    void realDialogStartsAndChooses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("choose"); // a file of the temporary folder; empty: cancelled
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty field: home") << ""
                                           << "$H"
                                           << ""
                                           << "";
        QTest::newRow("path: its folder") << "$D/plain.txt"
                                          << "$D"
                                          << ""
                                          << "$D/plain.txt";
        QTest::newRow("brackets and blank") << "$D/plain.txt"
                                            << "$D"
                                            << "Счёт [март].pdf"
                                            << "\"$D/Счёт [март].pdf\"";
        // The dialog starts at home because the field is empty, though the file chosen lies in the
        // temporary folder. The name has no blank, so it is shown without quotes.
        QTest::newRow("less, greater, bar") << ""
                                            << "$H"
                                            << "a<b>|c.txt"
                                            << "$D/a<b>|c.txt";
    }
    void realDialogStartsAndChooses() {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QFETCH(QString, choose);
        QFETCH(QString, shown);
        // Creates the file and turns the bare name into its full path; the dialog accepts only a
        // file that exists.
        if (!choose.isEmpty())
            choose = Make(choose); // a file of the temporary folder
        TFilenameEdit edit;
        edit.SetText(Expand(text));
        QString started;
        // Held in a std::function so that it can hand itself to the timer: until the dialog is up,
        // it tries again every 10 ms.
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, &edit, answer);
                return;
            }
            started = dialog->directory().absolutePath();
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(choose);
            // QFileDialog declares accept as protected while QDialog has it public. Calling
            // through the base class compiles and, being virtual, still runs the file dialog's own
            // version.
            static_cast<QDialog*>(dialog)->accept();
        };
        // Must be set before DoClick, which does not return until the dialog is closed; the timer
        // fires inside the dialog's event loop.
        QTimer::singleShot(0, &edit, answer);
        edit.DoClick();
        // Both sides go through QDir, so that differences in how a folder is written do not
        // matter.
        QCOMPARE(started, QDir(Expand(folder)).absolutePath());
        QCOMPARE(edit.Text(), Expand(shown));
        if (!choose.isEmpty())
            QCOMPARE(edit.FileName(), choose);
    }

    // The desktop's dialog: its title, the filter's shown name, and every file listed, names
    // without a dot included.
    void realDialogListsEveryFile() {
        // The filter's shown name contains *.*, which taken as a pattern fits only names with a
        // dot. The file "nodot" tells whether the filter in use really lets everything through.
        TBrowseRequest request{QStringLiteral("Список"), QStringLiteral("Все файлы (*.*)"), Dir(),
                               QStringLiteral("plain.txt")};
        // The dialog has no parent to delete it, so the test owns it.
        std::unique_ptr<QFileDialog> dialog(TFilenameEdit::CreateDialog(nullptr, request));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Список"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->show();
        // These are the object names that Qt gives the parts of its own file dialog.
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Все файлы (*.*)"));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        auto names = [list] {
            QStringList out;
            // The model covers the whole file system, so only the rows below the view's root index
            // belong to the folder shown.
            for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
                out << list->model()->index(i, 0, list->rootIndex()).data().toString();
            return out;
        };
        // The folder is read in the background, so its files appear some time after the dialog is
        // shown.
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(QStringLiteral("nodot")), TestWaitMs);
        QVERIFY(names().contains(QStringLiteral("plain.txt")));
        dialog->reject();
    }

    void dropTakesFirstLocalFile() {
        TFilenameEdit edit;
        edit.show();
        QSignalSpy afterDialog(&edit, &TFilenameEdit::OnAfterDialog);
        QMimeData data;
        // The web address comes first and has to be passed over; of the two local files the first
        // one wins.
        data.setUrls({QUrl(QStringLiteral("https://example.org/x")),
                      QUrl::fromLocalFile(Dir() + QStringLiteral("/a b.txt")),
                      QUrl::fromLocalFile(Dir() + QStringLiteral("/plain.txt"))});
        const QPoint at = edit.Edit()->rect().center();
        // A widget gets the drop only after it has accepted the entering drag, so both events are
        // sent in that order, to the inner line edit.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.Edit(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.Edit(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(edit.FileName(), Dir() + QStringLiteral("/a b.txt"));
        QCOMPARE(edit.Text(), QStringLiteral("\"%1/a b.txt\"").arg(Dir()));
        // A drop changes the name without the after-dialog event, which belongs to browsing alone.
        QCOMPARE(afterDialog.count(), 0);
    }

    void dropOfRefusedNameChangesNothing() {
        TFilenameEdit edit;
        edit.show();
        edit.SetText(QStringLiteral("keep"));
        QMimeData data;
        // A NUL cannot be part of a Linux file name.
        data.setUrls({QUrl(QStringLiteral("file:///x/a%00b.txt"))});
        const QPoint at = edit.Edit()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.Edit(), &enter);
        // The name is checked as soon as the drag enters, so a file that cannot be taken is turned
        // away before it is let go.
        QVERIFY(!enter.isAccepted());
        // Sent although the drag was refused, to show that the drop handler checks the name for
        // itself.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.Edit(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(edit.Text(), QStringLiteral("keep"));
    }

    // ---- the shortcut dialog's rules ----

    void okEnabling_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("file path") << "Отчёт"
                                   << "$D/plain.txt" << true;
        QTest::newRow("file path with blank") << "x"
                                              << "$D/a b.txt" << true;
        // A folder is as good a target for a shortcut as a file; existing is what counts.
        QTest::newRow("folder path") << "x"
                                     << "$D/my folder" << true;
        QTest::newRow("missing path") << "x"
                                      << "$D/none.txt" << false;
        QTest::newRow("empty path") << "x"
                                    << "" << false;
        QTest::newRow("blank name") << "   "
                                    << "$D/plain.txt" << false;
        // Control characters count as blanks here, so a name made up of them is as good as empty.
        QTest::newRow("control characters only") << "\t\x01 "
                                                 << "$D/plain.txt" << false;
        QTest::newRow("empty name") << ""
                                    << "$D/plain.txt" << false;
        QTest::newRow("name with blanks around") << "  x  "
                                                 << "$D/plain.txt" << true;
    }
    // The button is enabled only when the name holds something visible and the path exists. Path
    // and name are set one after the other, so the state is checked after changes to both fields.
    void okEnabling() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, enabled);
        TfmDocs dialog(TShortcutFields{}); // bound to no row
        QVERIFY(!dialog.FOkButton->isEnabled());
        dialog.FPathEdit->SetFileName(Expand(path));
        dialog.FNameEdit->setText(name);
        QCOMPARE(dialog.FOkButton->isEnabled(), enabled);
        // The rule follows every change of either field, in both directions.
        dialog.FPathEdit->SetFileName(QStringLiteral("/no/such/file"));
        QVERIFY(!dialog.FOkButton->isEnabled());
        // The name was left alone, so bringing the path back must bring back the first result,
        // whether enabled or not.
        dialog.FPathEdit->SetFileName(Expand(path));
        QCOMPARE(dialog.FOkButton->isEnabled(), enabled);
    }

    // Dragged files land in the file-name edit only; plain text still goes anywhere.
    void dialogDrops_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("taken");
        QTest::newRow("file on the name") << "name" << true << false;
        QTest::newRow("file on the notes") << "notes" << true << false;
        QTest::newRow("file on the file-name edit") << "path" << true << true;
        QTest::newRow("text on the name") << "name" << false << true;
        QTest::newRow("text on the notes") << "notes" << false << true;
    }
    // Sends enter, move and drop to one field and compares the texts of all three, so that a drop
    // landing in the wrong field is noticed too.
    void dialogDrops() {
        QFETCH(QString, target);
        QFETCH(bool, file);
        QFETCH(bool, taken);
        TfmDocs dialog(TShortcutFields{}); // bound to no row
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestWaitMs));
        // The notes are a scrolling text edit and take drops on the viewport; the single-line
        // fields take them directly.
        QWidget* receiver = target == QLatin1String("name")    ? dialog.FNameEdit
                            : target == QLatin1String("notes") ? dialog.FNotesEdit->viewport()
                                                               : dialog.FPathEdit->Edit();
        const QString path = Dir() + QStringLiteral("/plain.txt");
        QMimeData data; // as a file manager offers a file: the URI list and the URI as text
        if (file) {
            // With the address also offered as plain text, an ordinary text field would gladly
            // insert it, so the refusal has to look at the address list.
            data.setUrls({QUrl::fromLocalFile(path)});
            data.setText(QUrl::fromLocalFile(path).toString());
        } else {
            data.setText(QStringLiteral("Отчёт"));
        }
        const auto texts = [&dialog] {
            // The order name, notes, file name gives the indexes 0, 1 and 2 used for the expected
            // texts below.
            return QStringList{dialog.FNameEdit->text(), dialog.FNotesEdit->toPlainText(),
                               dialog.FPathEdit->Text()};
        };
        const QStringList before = texts();
        const QPoint at = receiver->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        // A real drag sends moves between entering and dropping; the answer to this one is not
        // checked.
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        // Starts from the texts before the drop, so a refused drop expects no change. The fields
        // begin empty, so an accepted one leaves just the dropped text.
        QStringList after = before;
        if (target == QLatin1String("path") && taken)
            after[2] = path;
        else if (taken)
            after[target == QLatin1String("name") ? 0 : 1] = QStringLiteral("Отчёт");
        QCOMPARE(texts(), after);
    }

    void dialogArrangement() {
        TfmDocs dialog(TShortcutFields{}); // bound to no row
        QCOMPARE(dialog.objectName(), QStringLiteral("fmDocs"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ярлык"));
        QCOMPARE(dialog.FOkButton->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.FCancelButton->text(), QStringLiteral("Отмена"));
        QVERIFY(dialog.FOkButton->isDefault());
        // The same 30 characters to which a dropped file's name is cut.
        QCOMPARE(dialog.FNameEdit->maxLength(), 30);
        QVERIFY(!dialog.FMakerCaption->isEnabled());
        QCOMPARE(dialog.FMakerCaption->text(), QStringLiteral(" Тривелан "));
        QCOMPARE(dialog.FMakerRule->frameShadow(), QFrame::Sunken);
        // Tab order: OK, Cancel, name, notes, file name.
        dialog.FOkButton->setEnabled(true);
        // Follows the focus chain as the Tab key would, passing over widgets that take no Tab
        // focus, are disabled or hand their focus to another widget.
        const auto next = [](QWidget* w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w->focusProxy());
            return w;
        };
        QCOMPARE(next(dialog.FOkButton), dialog.FCancelButton);
        QCOMPARE(next(dialog.FCancelButton), dialog.FNameEdit);
        QCOMPARE(next(dialog.FNameEdit), dialog.FNotesEdit);
        QCOMPARE(next(dialog.FNotesEdit), dialog.FPathEdit->Edit());
        dialog.FOkButton->setEnabled(false);
        dialog.show();
        // Read after the dialog is shown, when the layout has settled its size.
        const QSize size = dialog.size();
        QVERIFY(size.width() >= 464);
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // fixed size
        // Top-down order of the fields.
        const auto y = [&](QWidget* c) { return c->mapTo(&dialog, QPoint(0, 0)).y(); };
        QVERIFY(y(dialog.FNameEdit) < y(dialog.FPathEdit));
        QVERIFY(y(dialog.FPathEdit) < y(dialog.FNotesEdit));
        QVERIFY(y(dialog.FNotesEdit) < y(dialog.FMakerRule));
        QVERIFY(y(dialog.FMakerRule) < y(dialog.FOkButton));
        QVERIFY(dialog.FOkButton->mapTo(&dialog, QPoint(0, 0)).x() <
                dialog.FCancelButton->mapTo(&dialog, QPoint(0, 0)).x());
    }

    void afterDialogFillsOnlyAnEmptyName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << ""
                               << "Отчёт за год.doc";
        // A name of blanks counts as empty and is replaced, in line with the rule for the OK
        // button.
        QTest::newRow("blanks") << "  "
                                << "Отчёт за год.doc";
        QTest::newRow("typed") << "Мой"
                               << "Мой";
    }
    // Browsing offers the file's own name, extension included, for the shortcut. It goes into the
    // name field only if nothing was typed there, while the path is taken in every case.
    void afterDialogFillsOnlyAnEmptyName() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        TfmDocs dialog(TShortcutFields{}); // bound to no row
        dialog.FNameEdit->setText(typed);
        // The answer is a path that need not exist, since the name is taken from its last part.
        dialog.FPathEdit->BrowseDialog = [](QWidget*, const TBrowseRequest&) {
            return std::optional<QString>(QStringLiteral("/x/y/Отчёт за год.doc"));
        };
        dialog.FPathEdit->DoClick();
        QCOMPARE(dialog.FNameEdit->text(), name);
        QCOMPARE(dialog.FPathEdit->FileName(), QStringLiteral("/x/y/Отчёт за год.doc"));
    }

    // Works because cancelling raises the after-dialog event with the current file: the dialog
    // then fills the empty name from it as if it had just been chosen.
    void afterCancelledDialogFillsFromCurrentFile() {
        TfmDocs dialog(TShortcutFields{}); // bound to no row
        dialog.FPathEdit->SetFileName(Dir() + QStringLiteral("/plain.txt"));
        dialog.FPathEdit->BrowseDialog = [](QWidget*, const TBrowseRequest&) {
            return std::optional<QString>();
        };
        dialog.FPathEdit->DoClick();
        QCOMPARE(dialog.FNameEdit->text(), QStringLiteral("plain.txt"));
        // The existing path was set at the start, so the name filled in by the event is what
        // completes the rule and enables the button.
        QVERIFY(dialog.FOkButton->isEnabled());
    }
};

QTEST_MAIN(TestFilenameEdit)
#include "tst_FilenameEdit.moc"
