// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile and awkward input through the program's real commands and dialogs on a real
// catalogue: markup, control characters, right-to-left overrides, very long texts, characters
// outside the basic plane at the name's width, paths with shell syntax, and settings and table
// files of random bytes. Each input has one clear outcome: stored and shown exactly as typed,
// or refused with nothing stored; nothing crashes and no file is changed behind the user's back.

#include "app/Application.h"
#include "controls/DBControls.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include "support/ShownToolTip.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One character but two UTF-16 units, so size() gives 2 for it. The name's width counts units,
// which is why a cut can fall inside this character.
const QString Smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the basic plane

// Tabs may be laid out as blanks up to the next stop of eight: both sides of a comparison of
// shown text are so expanded.
QString Expanded(const QString& text) {
    QString out;
    int column = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // A tab gives at least one blank, even when the column is already a stop: in "a\tb" it
            // starts at column 1 and gives seven blanks, at column 8 it gives eight.
            do {
                out += QLatin1Char(' ');
                ++column;
            } while (column % 8);
            continue;
        }
        // A no-break space counts as a blank here, so a comparison of expanded texts cannot tell
        // the two apart.
        out += c == QChar::Nbsp ? QLatin1Char(' ') : c;
        column = c == QLatin1Char('\n') ? 0 : column + 1;
    }
    return out;
}

// A high half followed by a low half is a whole character and both are skipped; a half left over,
// including a high half as the last unit, makes the result true.
bool HasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// The same seed gives the same bytes on every run, so a failing row can be repeated from the seed
// in its name.
QByteArray RandomBytes(quint32 seed, int size) {
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// A file that cannot be opened reads as empty, so comparing with empty bytes does not prove that
// the file still exists.
QByteArray ReadAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check in a helper returns from the helper alone; the test that called it runs on with
// the failure recorded. The same holds for the checks in Add and CheckShown.
void WriteAll(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// What one run of the shortcut dialog typed and saw.
struct TEntry {
    // The tests fill this struct by position, so a field added or moved here changes what their
    // initializers mean. OkEnabled and NameInEdit are results, written while the dialog is open.
    QString Name;  // pasted into the name, as a user pastes (the edit's limits apply)
    QString Typed; // typed key by key after the paste, one key per character
    QString Notes; // pasted into the notes
    QString Path;  // typed into the path edit
    // Runs after the name, notes and path are entered and before the results are read, so its
    // effects show in OkEnabled and NameInEdit.
    std::function<void(TfmDocs*)> Browse; // runs in the dialog (a browse step)
    bool OkEnabled = false;
    QString NameInEdit;
    // When false, the dialog is cancelled even though OK could be clicked; OkEnabled is recorded
    // all the same.
    bool Ok = true; // click OK when it is enabled
};

// The answer keeps a reference to e and writes the results into it, so e must outlive the returned
// object.
std::unique_ptr<TModalAnswer> Answer(TEntry& e) {
    return std::make_unique<TModalAnswer>([&e](QDialog* dialog) {
        auto* d = qobject_cast<TfmDocs*>(dialog);
        QVERIFY(d);
        // Selecting everything first makes the insert replace what the edit held, and insert,
        // unlike setText, goes in the way a paste does.
        d->FNameEdit->selectAll();
        d->FNameEdit->insert(e.Name);
        for (qsizetype i = 0; i < e.Typed.size(); ++i) {
            // A surrogate pair travels in one key event, as an input method would deliver it. For
            // it n is 2, and the step at the end of the loop skips the second half.
            const qsizetype n = e.Typed.at(i).isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, e.Typed.mid(i, n));
            QCoreApplication::sendEvent(d->FNameEdit, &press);
            i += n - 1;
        }
        // The notes go in as plain text; inserted as HTML, "<b>x</b>" would lose its tags before
        // the program saw it.
        d->FNotesEdit->selectAll();
        d->FNotesEdit->insertPlainText(e.Notes);
        if (!e.Path.isEmpty())
            d->FPathEdit->Edit()->insert(e.Path);
        if (e.Browse)
            e.Browse(d);
        // Both results are read before the click, because the click closes the dialog.
        e.NameInEdit = d->FNameEdit->text();
        e.OkEnabled = d->FOkButton->isEnabled();
        // A disabled OK leads to Cancel, so the dialog closes either way and the command that
        // opened it can return.
        if (e.Ok && e.OkEnabled)
            QTest::mouseClick(d->FOkButton, Qt::LeftButton);
        else
            QTest::mouseClick(d->FCancelButton, Qt::LeftButton);
    });
}

// A window opened on a catalogue with one group and one shortcut in it. That first shortcut is the
// control: tests expect it unchanged, and expect a stored entry to be the second row.
struct TBadWindow : TTestWindow {
    int Group = 0;
    QString File;
    TBadWindow() {
        File = MakeFile(QStringLiteral("plain.txt"));
        Group = Catalogue.AddGroup(0, QStringLiteral("Группа"));
        Catalogue.AddDoc(Group, QStringLiteral("Старый"), File, QStringLiteral("старая"));
        // The rows are added before the window opens, so it finds them on loading; the group can
        // be selected only once the window is open.
        Open();
        SelectGroup(Group);
    }
    // Adds a shortcut through the real command and dialog.
    void Add(TEntry& e) {
        // The answer must be in place before the command is triggered, because the command runs
        // the modal dialog and returns only after it is closed.
        auto answer = Answer(e);
        QVERIFY(TriggerAction(W(), "actionAddShortcut"));
        QVERIFY(answer->Answered());
        QVERIFY(!answer->Left);
    }
    // Finds the item by the record's ID, which the list keeps in StateIndex, not by caption. Gives
    // nullptr when the list shows no such record.
    TListItem* ItemById(int id) const {
        for (int i = 0; i < ChildOf<TShortcutListView>(W(), "ListView")->Count(); ++i)
            if (ChildOf<TShortcutListView>(W(), "ListView")->Item(i)->StateIndex == id)
                return ChildOf<TShortcutListView>(W(), "ListView")->Item(i);
        return nullptr;
    }
    TfmMain& W() const { return *Window; }
    // The tooltip the list shows on the cell of the item in column (0 caption, 1 notes, 2 path).
    QString CellToolTip(TListItem* item, int column) const {
        // The cells of columns 1 and 2 are asked for in the report style. The active view is
        // fetched after the switch, and the list stays in this style for the rest of the test.
        ChildOf<TShortcutListView>(W(), "ListView")->SetViewStyle(TViewStyle::vsReport);
        QAbstractItemView* view = ChildOf<TShortcutListView>(W(), "ListView")->ActiveView();
        const QModelIndex at = view->model()->index(item->Index(), column);
        return at.data(Qt::ToolTipRole).toString();
    }
};

// Reads the ID from the table's current record, so CheckShown can prove that selecting an item in
// the list also moved the table to its record.
int CurrentDocId(TBadWindow& f) {
    return f.W().DocTable()->FieldByName(QStringLiteral("ID")).AsInteger();
}

// Every place the shortcut shows: the list's cells and their tooltips, the information labels.
void CheckShown(TBadWindow& f, int id, const QString& name, const QString& notes,
                const QString& path) {
    TListItem* item = f.ItemById(id);
    QVERIFY(item);
    QCOMPARE(item->Caption(), name);
    QCOMPARE(item->SubItems, (QStringList{notes, path}));
    const QString texts[] = {name, notes, path};
    for (int column = 0; column < 3; ++column) {
        // The tooltip is compared as the text a user would see, not as the string handed to Qt: a
        // tip such as "<b>x</b>" passed on unescaped would be shown as a bold x and fail here.
        const QString tip = f.CellToolTip(item, column);
        if (texts[column].isEmpty())
            QVERIFY(tip.isEmpty());
        else
            QCOMPARE(Expanded(ShownToolTip(tip)), Expanded(texts[column]));
    }
    // Clearing first makes the next line a real change of selection even if the item was selected
    // already, and the labels below are then read for this item.
    ChildOf<TShortcutListView>(f.W(), "ListView")->ClearSelection();
    item->SetSelected(true);
    for (auto [label, text] : {std::pair{ChildOf<QLabel>(f.W(), "lblPath"), path},
                               std::pair{ChildOf<QLabel>(f.W(), "lblNotes"), notes}}) {
        // With QLabel's default AutoText format, text that looks like markup would be rendered as
        // rich text while text() still returned it unchanged, so the format is checked on its own.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
        if (text.isEmpty())
            QVERIFY(label->toolTip().isEmpty());
        else
            QCOMPARE(Expanded(ShownToolTip(label->toolTip())), Expanded(text));
    }
    QCOMPARE(CurrentDocId(f), id);
}

} // namespace

// Qt Test runs each test once for every row of its _data slot. Each run builds its own catalogue
// and window, so rows do not depend on one another.
class TBadInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textIsKeptAsTyped_data();
    void textIsKeptAsTyped();
    void pathIsKeptAsTyped_data();
    void pathIsKeptAsTyped();
    void refusedPathStoresNothing();
    void settingsOfRandomBytes_data();
    void settingsOfRandomBytes();
    void tableOfRandomBytes_data();
    void tableOfRandomBytes();
};

// "stored" is the name expected after the edit's limit of 30 UTF-16 units; the notes are expected
// back whole in every row.
void TBadInputTest::textIsKeptAsTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("stored");
    // One unit short of the width: a two-unit emoji after these letters makes 31, and only its
    // first half would fit.
    const QString letters29 = QString(29, QChar(0x0436));
    QTest::newRow("bold markup") << "<b>x</b>"
                                 << ""
                                 << "<b>x</b> и <i>y</i>"
                                 << "<b>x</b>";
    QTest::newRow("image markup") << "<img src=x>"
                                  << ""
                                  << "<img src=x onerror=alert(1)><a href=x>ссылка</a>"
                                  << "<img src=x>";
    QTest::newRow("entity") << "&amp; &lt;"
                            << ""
                            << "&amp;&nbsp;&#60;"
                            << "&amp; &lt;";
    // A line edit is where tabs and newlines are easily turned into blanks; here the name must
    // keep both.
    QTest::newRow("tabs and newlines") << "a\tb\nc"
                                       << ""
                                       << "\tотступ\nстрока 2\n\tстрока 3  два пробела"
                                       << "a\tb\nc";
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("\u202Eabc.exe") << "" << QString::fromUtf8("x\u202Etxt.exe")
        << QString::fromUtf8("\u202Eabc.exe");
    // 9,999 letters and one emoji: 10,000 characters, but 10,001 units, with the pair at the very
    // end where a cut would split it.
    QTest::newRow("notes of 10,000 characters")
        << "длинная"
        << "" << QString(9999, QChar(0x0444)) + Smile << "длинная";
    QTest::newRow("emoji typed at the width is dropped whole")
        << letters29 << Smile << Smile.repeated(3) << letters29;
    QTest::newRow("emoji pasted at the width is dropped whole")
        << letters29 + Smile << "" << Smile << letters29;
    // 28 letters and two units make exactly 30, so nothing is dropped.
    QTest::newRow("emoji inside the width is kept") << QString(28, 'a') + Smile << ""
                                                    << "" << QString(28, 'a') + Smile;
    // Twenty emoji are 40 units; the 30 that fit are 15 whole ones.
    QTest::newRow("only emoji") << Smile.repeated(20) << ""
                                << "" << Smile.repeated(15);
}

void TBadInputTest::textIsKeptAsTyped() {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, notes);
    QFETCH(QString, stored);
    TBadWindow f;
    TEntry e{name, typed, notes, f.File, {}, false, {}, true};
    f.Add(e);
    QVERIFY(e.OkEnabled);
    // Checked before the comparison with the expected name, so that a split character is reported
    // as such and not as two strings that look alike.
    QVERIFY2(!HasLoneSurrogate(e.NameInEdit), "the name edit holds half a character");
    QCOMPARE(e.NameInEdit, stored);

    const auto rows = f.Catalogue.Docs();
    // The control shortcut and the new one. The new row is the last, and the first must still be
    // the old one.
    QCOMPARE(rows.size(), size_t(2));
    const TDocRow& row = rows.back();
    QCOMPARE(row.Name, stored);
    QCOMPARE(row.Notes, notes);
    QCOMPARE(row.Path, f.File);
    QCOMPARE(rows.front().Name, QStringLiteral("Старый"));
    CheckShown(f, row.ID, stored, notes, f.File);

    // Opened again, the dialog shows what is stored; cancelled, it changes nothing.
    f.SelectItems({stored});
    QString shownName, shownNotes;
    {
        TModalAnswer answer([&](QDialog* dialog) {
            auto* d = qobject_cast<TfmDocs*>(dialog);
            shownName = d->FNameEdit->text();
            shownNotes = d->FNotesEdit->toPlainText();
            d->reject();
        });
        QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
        QVERIFY(answer.Answered());
    }
    QCOMPARE(shownName, stored);
    QCOMPARE(shownNotes, notes);
    QCOMPARE(f.Catalogue.Docs().back().Notes, notes);
    QCOMPARE(f.Catalogue.Docs().back().Name, stored);
}

// A row gives a file only where the path should be accepted; the rows with an empty "stored" name
// something that does not exist.
void TBadInputTest::pathIsKeptAsTyped_data() {
    QTest::addColumn<QString>("fileName"); // made below the catalogue folder; empty: none
    QTest::addColumn<QString>("typed");    // $D stands for the catalogue folder
    QTest::addColumn<QString>("stored");   // empty: refused, nothing stored
    QTest::newRow("blanks") << "my  doc.txt"
                            << "$D/my  doc.txt"
                            << "$D/my  doc.txt";
    // Quotes around the whole path are taken off, while the next row's quotes inside the name must
    // stay.
    QTest::newRow("blanks, quoted") << "my doc.txt"
                                    << "\"$D/my doc.txt\""
                                    << "$D/my doc.txt";
    QTest::newRow("double quote in the name") << "say \"hi\".txt"
                                              << "$D/say \"hi\".txt"
                                              << "$D/say \"hi\".txt";
    QTest::newRow("single quote") << "it's.txt"
                                  << "$D/it's.txt"
                                  << "$D/it's.txt";
    QTest::newRow("semicolon") << "a;rm -rf b.txt"
                               << "$D/a;rm -rf b.txt"
                               << "$D/a;rm -rf b.txt";
    QTest::newRow("command substitution") << "$(touch x)`touch y`.txt"
                                          << "$D/$(touch x)`touch y`.txt"
                                          << "$D/$(touch x)`touch y`.txt";
    // Typed without $D, so the path is relative and must be stored relative, with no folder put in
    // front of it and no dash read as an option.
    QTest::newRow("leading dash") << "-n --help.txt"
                                  << "-n --help.txt"
                                  << "-n --help.txt";
    QTest::newRow("newline") << "a\nb.txt"
                             << "$D/a\nb.txt"
                             << "$D/a\nb.txt";
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("doc\u202Etxt.exe") << QString::fromUtf8("$D/doc\u202Etxt.exe")
        << QString::fromUtf8("$D/doc\u202Etxt.exe");
    // Linux limits a path to 4,096 bytes including the closing NUL, so 4,095 is the longest that
    // can be opened. The next row is one byte over and has no file, since none could be created
    // under that path.
    QTest::newRow("4,095 bytes, the longest") << "*4095"
                                              << "*4095"
                                              << "*4095";
    QTest::newRow("4,096 bytes names nothing") << ""
                                               << "*4096"
                                               << "";
    QTest::newRow("missing file") << ""
                                  << "$D/none.txt"
                                  << "";
    QTest::newRow("missing, shell syntax") << ""
                                           << "$(touch x)"
                                           << "";
}

void TBadInputTest::pathIsKeptAsTyped() {
    QFETCH(QString, fileName);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TBadWindow f;
    const QString dir = f.Catalogue.Path();
    // "*N": a path of N bytes below the catalogue folder, in folders of 200 characters.
    auto longPath = [&](int bytes) {
        // Counts UTF-8 bytes, not characters. From a 20-byte folder, 4095 gives twenty folders of
        // 201 bytes each with the slash (4,040), a slash (4,041) and 54 letters f. The spare bytes
        // in the condition leave the last name between 11 and 211 bytes once a folder was added,
        // within the usual limit of 255.
        QString path = dir;
        while (path.toUtf8().size() + 1 + 200 + 1 + 10 < bytes)
            path += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        path += QLatin1Char('/');
        return path + QString(bytes - int(path.toUtf8().size()), QLatin1Char('f'));
    };
    auto expand = [&](QString text) {
        if (text.startsWith(QLatin1Char('*')))
            return longPath(text.mid(1).toInt());
        return text.replace(QStringLiteral("$D"), dir);
    };
    typed = expand(typed);
    stored = expand(stored);
    if (!fileName.isEmpty()) {
        // A "*N" name expands to a full path already; others are put below the catalogue folder,
        // even where the typed path is relative.
        const QString full = fileName.startsWith(QLatin1Char('*'))
                                 ? expand(fileName)
                                 : dir + QLatin1Char('/') + fileName;
        QVERIFY(QDir().mkpath(QFileInfo(full).absolutePath()));
        // The system call takes the path's UTF-8 bytes as they are, and errno is there for the
        // message if the file cannot be made.
        const int fd = ::open(full.toUtf8().constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY2(fd >= 0, strerror(errno));
        ::close(fd);
    }
    // Taken after the test's own file is made, so that only what the program adds can differ. It
    // covers the top folder alone, which is where a "touch x" run from there would leave its file.
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const auto rowsBefore = f.Catalogue.Docs();

    TEntry e{QStringLiteral("Путь"), {}, {}, typed, {}, false, {}, true};
    f.Add(e);
    // The button itself carries the verdict on the path: enabled when the path is to be stored,
    // disabled when it is to be refused.
    QCOMPARE(e.OkEnabled, !stored.isEmpty());
    const auto rows = f.Catalogue.Docs();
    if (stored.isEmpty()) {
        // The OK button stays disabled: the dialog can only be cancelled, nothing is stored.
        QCOMPARE(rows.size(), rowsBefore.size());
        QCOMPARE(f.Captions(), QStringList{QStringLiteral("Старый")});
    } else {
        QCOMPARE(rows.size(), rowsBefore.size() + 1);
        QCOMPARE(rows.back().Path, stored);
        QCOMPARE(QString::fromUtf8(stored.toUtf8()), stored);
        // The notes are empty here, so this also covers the rule that an empty text has no
        // tooltip.
        CheckShown(f, rows.back().ID, QStringLiteral("Путь"), QString(), stored);
        // A double click hands the shell exactly the stored path.
        Q_EMIT ChildOf<TShortcutListView>(f.W(), "ListView")
            ->OnDblClick(ChildOf<TShortcutListView>(f.W(), "ListView"));
        QCOMPARE(f.Platform.Shell->Opened, QStringList{stored});
    }
    // No shell ever saw the text: nothing new appeared in the working folder.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!f.W().CatalogueEditing());
}

// A file chosen in the browse step whose name the path edit refuses: the refusal reaches the
// error report with the name, the path edit keeps its text and nothing is stored.
void TBadInputTest::refusedPathStoresNothing() {
    TBadWindow f;
    f.W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.W(), TestWaitMs));
    // The cast holds because main creates a TApplication; with a plain QApplication it would not
    // be valid.
    auto* app = static_cast<TApplication*>(QCoreApplication::instance());
    app->SetMessages(f.Platform.Messages);
    const auto before = f.Catalogue.Docs();
    // The NUL is added as a QChar, so the string goes on after it; inside a C string literal the
    // name would end there.
    const QString refused = f.Catalogue.Path() + QStringLiteral("/a") + QChar(u'\0') +
                            QStringLiteral("b.txt"); // no Linux file can be named so
    QString pathAfter;
    TEntry e{QStringLiteral("Отказ"),
             {},
             QStringLiteral("заметка"),
             f.File,
             [&](TfmDocs* d) {
                 // Stands in for the file chooser and returns the refused name at once, so no
                 // second dialog opens.
                 d->FPathEdit->BrowseDialog = [&](QWidget*, const TBrowseRequest&) {
                     return std::optional<QString>(refused);
                 };
                 // The browse step runs from an event of its own, as a click arrives, so that
                 // the refusal leaves through the application's error report. (It is not sent
                 // through the button: Qt's own frames are not unwound cleanly.)
                 TFilenameEdit* edit = d->FPathEdit;
                 QTimer::singleShot(0, edit, [edit] { edit->DoClick(); });
                 // The wait runs the event loop, which the zero timer needs to fire at all. If no
                 // message comes, this check leaves the lambda, pathAfter stays empty and the
                 // comparison after the dialog fails too.
                 QVERIFY(QTest::qWaitFor([&] { return !f.Platform.Messages->Log.isEmpty(); },
                                         TestWaitMs));
                 // Read while the dialog is still open, as the edit belongs to it.
                 pathAfter = d->FPathEdit->FileName();
             },
             false,
             {},
             false};
    f.Add(e);
    // The application outlives f, so the test's recorder is taken away before f is destroyed. A
    // check that fails inside Add returns only from Add and still reaches this line.
    app->SetMessages(nullptr);
    QCOMPARE(pathAfter, f.File);
    QCOMPARE(f.Platform.Messages->Log.size(), 1);
    QCOMPARE(f.Platform.Messages->Log.first().Kind, QStringLiteral("error"));
    QVERIFY2(f.Platform.Messages->Log.first().Text.startsWith(
                 QStringLiteral("Неверное имя файла - ") + refused),
             qPrintable(f.Platform.Messages->Log.first().Text));
    QCOMPARE(f.Catalogue.Docs().size(), before.size());
    QCOMPARE(f.Captions(), QStringList{QStringLiteral("Старый")});
    QVERIFY(!f.W().CatalogueEditing());
}

void TBadInputTest::settingsOfRandomBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (quint32 seed : {1u, 2u, 3u})
        QTest::addRow("random, seed %u", seed) << RandomBytes(seed, 4096);
    // The valid headers and keys get the reader as far as the values, which pure noise would
    // rarely do. A random value may hold a newline and so break into further lines.
    QTest::newRow("section header, random values")
        << QByteArray("[Options]\nShowResources=") + RandomBytes(4, 40) +
               "\nListState=" + RandomBytes(5, 40) + "\nSound=" + RandomBytes(6, 40) +
               "\n[TfmMain]\nLeft=" + RandomBytes(7, 40) + "\n";
    // Sound has twenty digits, more than 64 bits hold, and ListState is one below the smallest
    // 32-bit integer. The rest are switches with values other than 0 or 1, and a position and size
    // no screen could show.
    QTest::newRow("numbers out of range")
        << QByteArray("[Options]\nShowResources=7\nSoundUse=-1\nSound=99999999999999999999\n"
                      "AutoExpandTree=yes\nShowIcon=\nConfirmExit=0x1\nListState=-2147483649\n"
                      "[TfmMain]\nLeft=-99999999\nTop=99999999\nWidth=-5\nHeight=0\n"
                      "State=77\n");
    // The literal is split before the 3 because "\03" would be read as a single octal escape. FF
    // and FE never occur in UTF-8, and C3 must not be followed by 28.
    static const char nulAndBadUtf8[] = "[Opt\0ions]\n\xff\xfe=\xc3\x28\nListState=\0"
                                        "3\n";
    // The size is given because a QByteArray built from the pointer alone would stop at the first
    // NUL, after "[Opt". The 1 taken off is the literal's own closing NUL.
    QTest::newRow("NUL bytes and invalid UTF-8")
        << QByteArray(nulAndBadUtf8, sizeof nulAndBadUtf8 - 1);
}

void TBadInputTest::settingsOfRandomBytes() {
    QFETCH(QByteArray, bytes);
    TTestCatalogue catalogue;
    const QString ini = catalogue.Path() + QStringLiteral("/Ferlax.ini");
    // The settings must be on disk before the window is built, or it would start from defaults and
    // the row would test nothing.
    WriteAll(ini, bytes);
    TTestPlatform platform;
    // The default session is shared by the whole process, so it is reset before each window and an
    // earlier row's state does not reach this one.
    TSession::Default().Reset();
    auto w = std::make_unique<TfmMain>(platform.Services());
    QVERIFY(!w->CatalogueFailed());
    w->show();
    QVERIFY(QTest::qWaitFor([&] { return w->FirstActivated(); }, TestWaitMs));
    QCOMPARE(ReadAll(ini), bytes);
    // Every setting the bytes do not spell is the default; the window is usable.
    QVERIFY(ChildOf<TShortcutListView>(w, "ListView")->Tag >= 0 &&
            ChildOf<TShortcutListView>(w, "ListView")->Tag <= 3);
    QVERIFY(w->Options().Sound >= 0 && w->Options().Sound <= 2);
    QVERIFY(w->isVisible());
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY(w->width() > 0 && w->height() > 0);
    // A saved position such as Left=-99999999 must not leave the window where the user cannot
    // reach it.
    QVERIFY(w->frameGeometry().intersects(screen));
    // True for the random rows and for the NUL row, whose header is "[Opt\0ions]": without a
    // readable section each option must have its default. Rows with the header are held only to
    // the ranges above.
    if (!bytes.contains("[Options]")) {
        const TMainOptions options = w->Options();
        QVERIFY(options.ShowResources);
        QVERIFY(options.SoundUse);
        QCOMPARE(options.Sound, 0);
        QVERIFY(!options.AutoExpandTree);
        QVERIFY(options.ShowIcon);
        QVERIFY(options.ConfirmExit);
        QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Tag, 0);
    }
    QVERIFY(platform.Messages->Log.isEmpty());
    // Compared again at the end, in case showing the window wrote the settings after the first
    // comparison.
    QCOMPARE(ReadAll(ini), bytes);
}

void TBadInputTest::tableOfRandomBytes_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("bytes");
    for (const char* table : {"Group.db", "Docs.db"}) {
        for (quint32 seed : {11u, 12u})
            QTest::addRow("%s random, seed %u", table, seed)
                << QString::fromLatin1(table) << RandomBytes(seed, 8192);
        // The 16 bytes are the 15 visible characters and the NUL after them, which is part of
        // SQLite's header. A check of the header string alone would accept this file; the damage
        // lies behind it.
        QTest::addRow("%s database header, random pages", table)
            << QString::fromLatin1(table)
            << QByteArray("SQLite format 3\0", 16) + RandomBytes(13, 8192 - 16);
        // SQLite opens a file of no bytes as a valid database without tables, so this row is
        // refused for the missing table and not for damage.
        QTest::addRow("%s empty", table) << QString::fromLatin1(table) << QByteArray();
    }
}

void TBadInputTest::tableOfRandomBytes() {
    QFETCH(QString, table);
    QFETCH(QByteArray, bytes);
    TTestCatalogue catalogue;
    catalogue.AddGroup(0, QStringLiteral("Группа"));
    catalogue.AddDoc(-1, QStringLiteral("Ярлык"), QStringLiteral("/etc"));
    const QString file = catalogue.DbDir() + QLatin1Char('/') + table;
    // Overwritten after the rows are added, since both tables must be sound for the adding.
    WriteAll(file, bytes);
    const QString other =
        catalogue.DbDir() +
        QLatin1String(table == QLatin1String("Docs.db") ? "/Group.db" : "/Docs.db");
    const QByteArray otherBytes = ReadAll(other);
    TTestPlatform platform;
    TSession::Default().Reset();
    {
        // The window reports the failure through a flag and a message, not an exception. The block
        // ends its life before the files are compared, so anything written on closing would be
        // caught too.
        TfmMain w(platform.Services());
        QVERIFY(w.CatalogueFailed());
    }
    QCOMPARE(platform.Messages->Log.size(), 1);
    QCOMPARE(platform.Messages->Log.first().Kind, QStringLiteral("error"));
    QVERIFY2(platform.Messages->Log.first().Text.startsWith(
                 QStringLiteral("Ошибка произошла при открытии Базы Данных.")),
             qPrintable(platform.Messages->Log.first().Text));
    QCOMPARE(ReadAll(file), bytes);
    QCOMPARE(ReadAll(other), otherBytes);
    // Also proves that the damaged file was not removed, which the byte comparison cannot show for
    // the empty row, and that no journal or copy was left beside the tables.
    QCOMPARE(QDir(catalogue.DbDir()).entryList(QDir::Files),
             (QStringList{QStringLiteral("Docs.db"), QStringLiteral("Group.db")}));
    QVERIFY(!QFileInfo::exists(catalogue.Path() + QStringLiteral("/Ferlax.ini")));
}

// Written out in place of QTEST_MAIN because the tests need a TApplication, whose error report
// refusedPathStoresNothing relies on.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TBadInputTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_BadInput.moc"
