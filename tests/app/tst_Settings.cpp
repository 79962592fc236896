// SPDX-License-Identifier: GPL-3.0-or-later
// Section "Options" of the settings file: ReadSettings and WriteSettings of the main window.
#include "app/Options.h"
#include "controls/ListView.h"
#include "support/SettingsFixture.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTest>

// Drives the main window's options through reading and writing and compares the settings file byte
// for byte. A test gets its window from the fixture F, either from Create followed by explicit
// ReadSettings and WriteSettings calls, or from CreateShown, which returns with the settings
// already read. Six of the seven keys live in Options(), while ListState travels through the Tag
// of the shortcut list, so both places are set and checked. The later tests close the window for
// real, which adds the question, the error messages and the placement section to the path.
class TSettingsTest : public QObject {
    Q_OBJECT

    TMainFixture F;

private Q_SLOTS:
    // Qt Test runs this after each test function, even one that a failed check left early, so no
    // test inherits the window of the one before.
    void cleanup() { F.Reset(); }

    void defaultsWithoutAFile() {
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        QCOMPARE(form->Options().ShowResources, true);
        QCOMPARE(form->Options().SoundUse, true);
        QCOMPARE(form->Options().Sound, 0);
        QCOMPARE(form->Options().AutoExpandTree, false);
        QCOMPARE(form->Options().ShowIcon, true);
        QCOMPARE(form->Options().ConfirmExit, true);
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Tag, 0);
        // reading creates nothing
        QVERIFY(!QFile::exists(F.IniName()));
    }

    void readsEachKeyByTheRules() {
        // The section name matches in any letter case, and the first match wins: ListState=2 in
        // the second section is not used even though the first value doesn't fit. ShowIcon=0 under
        // another section must not leak in; it would turn the expected true into false.
        TfmMain* form = F.Create(TPlatformFamilyKind::Other, "[TfmMain]\nShowIcon=0\n\n"
                                                             "[options]\n"
                                                             "ShowResources=0\n"
                                                             "soundUse = -1\n"
                                                             "Sound=0x2\n"
                                                             "AutoExpandTree=2\n"
                                                             "ShowIcon=yes\n"
                                                             "ConfirmExit=0\n"
                                                             "ListState=99999999999\n"
                                                             "[Options]\nListState=2\n");
        form->ReadSettings();
        QCOMPARE(form->Options().ShowResources, false);
        QCOMPARE(form->Options().SoundUse, true);
        // The default is 0, so 2 proves that the hexadecimal form is parsed whole and not cut off
        // at its leading zero.
        QCOMPARE(form->Options().Sound, 2);
        // Any non-zero number counts as true: 2 here overrides the default of false.
        QCOMPARE(form->Options().AutoExpandTree, true);
        QCOMPARE(form->Options().ShowIcon, true); // letters: the default
        QCOMPARE(form->Options().ConfirmExit, false);
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Tag, 0); // out of range: the default
    }

    void writesTheSevenKeysInOrder() {
        // the options as a settings file of other spellings gave them; the file is then gone
        TfmMain* form = F.Create(TPlatformFamilyKind::Other, "[options]\n"
                                                             "confirmexit=1\n"
                                                             "ShowIcon=-1\n"
                                                             "AutoExpandTree=0\n"
                                                             "Sound=2\n"
                                                             "SoundUse=0\n"
                                                             "ShowResources=1\n");
        form->ReadSettings();
        // With the file gone, WriteSettings has no existing lines to update, so the result shows
        // its own key order and spelling, with values that can come only from memory.
        QVERIFY(QFile::remove(F.IniName()));
        ChildOf<TShortcutListView>(form, "ListView")->Tag = 0;
        form->WriteSettings();
        // Flags are normalised on the way through: ShowIcon was read from -1 and comes out as 1.
        QCOMPARE(F.Ini(), QByteArray("[Options]\n"
                                     "ShowResources=1\n"
                                     "SoundUse=0\n"
                                     "Sound=2\n"
                                     "AutoExpandTree=0\n"
                                     "ShowIcon=1\n"
                                     "ConfirmExit=1\n"
                                     "ListState=0\n"));
        QVERIFY(F.Test->Platform.Messages->Log.isEmpty());
    }

    void writeKeepsTheRestOfTheFile() {
        // Each oddity here has to survive the save: CRLF line ends, a non-ASCII comment, a
        // lower-case section name, spaces around a key, an unknown key, a ListState in a foreign
        // section and a last line without a line end.
        const QByteArray before = "; настройки Ярлыкаря\r\n"
                                  "[TfmMain]\r\n"
                                  "NormPos=1,2,3,4\r\n"
                                  "\r\n"
                                  "[options]\r\n"
                                  "  Sound = 2 \r\n"
                                  "Custom=x\r\n"
                                  "\r\n"
                                  "; the last one\r\n"
                                  "[Zed]\r\n"
                                  "ListState=5";
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other, before);
        QVERIFY(form);
        // the user's options of this run, taken from the options dialog
        TModalAnswer answer([](TfmOptions* d) {
            // All but the sound switch differ from the values in effect so far, so a choice that
            // failed to reach the file would show.
            d->FShowResourcesCheck->setChecked(false);
            d->FUseSoundCheck->setChecked(true);
            d->FSoundChoice->setCurrentIndex(1);
            d->FAutoExpandTreeCheck->setChecked(true);
            d->FShowIconCheck->setChecked(false);
            d->FConfirmExitCheck->setChecked(false);
            d->accept();
        });
        // The answer is set up before the action is triggered, because a modal dialog holds up the
        // code that opens it.
        QVERIFY(TriggerAction(form, "mmOptions"));
        QVERIFY(answer.Answered());
        QCOMPARE(F.Ini(), before); // nothing is written before the close
        ChildOf<TShortcutListView>(form, "ListView")->Tag = 3;
        form->WriteSettings();
        // Sound is changed in place, keeping its indent and the spaces around the equals sign but
        // losing the trailing blank. The six missing keys follow the section's last entry, ahead
        // of the blank line, in the fixed order and with the file's CRLF.
        QCOMPARE(F.Ini(), QByteArray("; настройки Ярлыкаря\r\n"
                                     "[TfmMain]\r\n"
                                     "NormPos=1,2,3,4\r\n"
                                     "\r\n"
                                     "[options]\r\n"
                                     "  Sound = 1\r\n"
                                     "Custom=x\r\n"
                                     "ShowResources=0\r\n"
                                     "SoundUse=1\r\n"
                                     "AutoExpandTree=1\r\n"
                                     "ShowIcon=0\r\n"
                                     "ConfirmExit=0\r\n"
                                     "ListState=3\r\n"
                                     "\r\n"
                                     "; the last one\r\n"
                                     "[Zed]\r\n"
                                     "ListState=5"));
    }

    // Values outside the ranges the program uses are kept and written back as they were read.
    void outOfRangeValuesWrittenBackUnchanged() {
        TfmMain* form = F.Create(TPlatformFamilyKind::Other,
                                 "[Options]\nSound=7\nListState=-4\nShowResources=5\n");
        form->ReadSettings();
        form->WriteSettings();
        const QByteArray ini = F.Ini();
        // Unlike 99999999999, which falls back to the default, 7 and -4 fit an integer and so
        // survive reading.
        QVERIFY2(ini.contains("Sound=7\n"), ini.constData());
        QVERIFY2(ini.contains("ListState=-4\n"), ini.constData());
        // A flag keeps only its truth, so 5 returns as 1.
        QVERIFY2(ini.contains("ShowResources=1\n"), ini.constData());
    }

    void unwritableFileIsReportedOnceAndTheCloseGoesOn() {
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        // A folder under the file's name defeats the save even for root, whom file permissions
        // would not stop. It is made after the window is shown, so only the saving meets it.
        QVERIFY(QDir(F.Test->Catalogue.Path()).mkdir(QStringLiteral("Ferlax.ini")));
        QVERIFY(form->close()); // the question to close is answered yes
        const auto& log = F.Test->Platform.Messages->Log;
        // both failed saves, the placement's and the settings', go to the error report: one
        // caption, the program's
        QStringList settings;
        QStringList captions;
        for (const auto& m : log) {
            if (m.Kind != QLatin1String("error"))
                continue;
            captions << m.Caption;
            if (m.Text.startsWith(QStringLiteral("Не удалось сохранить настройки")))
                settings << m.Text;
        }
        // Comparing the whole list also proves that the message came exactly once.
        QCOMPARE(settings,
                 QStringList{QStringLiteral("Не удалось сохранить настройки в файл \"%1\".")
                                 .arg(QDir::toNativeSeparators(F.IniName()))});
        QCOMPARE(captions, (QStringList{"Ярлыкарь 1.0", "Ярлыкарь 1.0"}));
        // The failed saves must not have removed or replaced the folder.
        QVERIFY(QFileInfo(F.IniName()).isDir());
    }

    // A declined close leaves "Options" unwritten while the placement is already saved; a
    // confirmed one writes both sections.
    void closeWritesOptionsOnlyWhenConfirmed() {
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        // The recorded answer declines the question, so close() returns false and the same window
        // can be closed again below.
        F.Test->Platform.Messages->Answers = {false};
        QVERIFY(!form->close());
        QByteArray ini = F.Ini();
        QVERIFY2(ini.startsWith("[TfmMain]\n"), ini.constData());
        QVERIFY2(!ini.contains("[Options]"), ini.constData());

        F.Test->Platform.Messages->Answers = {true};
        QVERIFY(form->close());
        ini = F.Ini();
        QVERIFY2(ini.startsWith("[TfmMain]\n"), ini.constData());
        // The leading line ends require a blank line between the placement section and the
        // appended one.
        QVERIFY2(ini.contains("\n\n[Options]\nShowResources=1\nSoundUse=1\nSound=0\n"
                              "AutoExpandTree=0\nShowIcon=1\nConfirmExit=1\nListState=0\n"),
                 ini.constData());
    }
};

QTEST_MAIN(TSettingsTest)
#include "tst_Settings.moc"
