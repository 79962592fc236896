// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own strings in the program's application: standard buttons, the context menu of a text
// field and the file dialog read Russian although the process runs in an English locale.
#include "app/Application.h"
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// Checks the texts that Qt itself supplies to buttons, menus and the file dialog while a
// TApplication is running. Exact words are compared where they are known, and elsewhere it is
// enough that a text has a Cyrillic letter. The first test makes sure that the system locale could
// not have supplied the Russian by itself.
bool HasCyrillic(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

// Leaves the bare words to compare: "&Вставить\tCtrl+V" becomes "Вставить".
QString WithoutMnemonic(QString text) {
    text.remove(QLatin1Char('&'));
    const qsizetype tab = text.indexOf(QLatin1Char('\t')); // the shortcut shown in a menu
    return tab < 0 ? text : text.left(tab);
}

} // namespace

class TTranslationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localeIsEnglish() {
        // the fixture: the tests below mean something only in a locale that is not Russian
        QVERIFY2(!QLocale::system().name().startsWith(QLatin1String("ru")),
                 qPrintable(QLocale::system().name()));
    }

    void standardButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        // The Russian text of this button is Latin too, so the rows compare whole words instead of
        // looking for Cyrillic.
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << "OK";
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Отмена";
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "Да";
        QTest::newRow("No") << int(QDialogButtonBox::No) << "Нет";
        QTest::newRow("Close") << int(QDialogButtonBox::Close) << "Закрыть";
    }
    void standardButtons() {
        QFETCH(int, button);
        QFETCH(QString, text);
        QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
        QPushButton* shown = box.button(QDialogButtonBox::StandardButton(button));
        QVERIFY(shown);
        QCOMPARE(WithoutMnemonic(shown->text()), text);
    }

    void textFieldContextMenu() {
        QLineEdit edit(QStringLiteral("текст"));
        // The caller owns the menu that createStandardContextMenu() returns.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << WithoutMnemonic(action->text());
        // Without a lower bound an empty menu would pass the loop below.
        QVERIFY(texts.size() >= 6);
        for (const QString& text : texts)
            QVERIFY2(HasCyrillic(text), qPrintable(texts.join(QLatin1String(" | "))));
        QVERIFY2(texts.contains(QStringLiteral("Вставить")), qPrintable(texts.join(" | ")));
        QVERIFY2(texts.contains(QStringLiteral("Отменить действие")) ||
                     texts.contains(QStringLiteral("Отменить")),
                 qPrintable(texts.join(" | ")));
    }

    void fileDialogLabels() {
        QFileDialog dialog;
        // A native dialog would bring labels of its own; this option makes Qt build the dialog
        // from its widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        for (const auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                 QFileDialog::Accept, QFileDialog::Reject})
            QVERIFY2(HasCyrillic(dialog.labelText(label)), qPrintable(dialog.labelText(label)));
    }
};

// QTEST_MAIN would create a plain QApplication; the translations are checked in TApplication,
// which must exist before any widget.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TTranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Translations.moc"
