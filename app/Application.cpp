// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/Main.h"
#include "catalog/store/BusyWait.h"
#include "catalog/store/DatabaseError.h"
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The application's title, which a screen reader names the program by.
    setApplicationName(QString::fromUtf8(TfmMain::AppTitle));
    // The desktop entry names the windows to docks and task switchers (the app_id on Wayland;
    // on X11 the taskbar hint gives each window the entry and the class "ferlax", "Ferlax").
    setDesktopFileName(QStringLiteral("io.github.ferlax.Ferlax"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/ferlax.svg")));
    // The main window may be hidden in the tray while a dialog closes: the program ends only
    // when the main window closes.
    setQuitOnLastWindowClosed(false);
    // The filter of the busy waits, before any event is handled.
    TKeepAlive::Prepare();
    // The interface is Russian whatever the user's locale, Qt's own dialogs, buttons and
    // context menus included.
    if (FQtTranslator.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTranslator);
    else
        qWarning("ferlax: Qt's Russian translations (qtbase_ru.qm) are not installed in %s",
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

QString TApplication::ErrorReportText(const QString& message) {
    QString text = message;
    // "Файл не найден" gains a full stop, while a text ending in "." or "!" stays as it is, since
    // neither sorts after ".". An empty message stays empty.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void TApplication::ShowErrorReport(const QString& message) {
    const QString text = ErrorReportText(message);
    if (FMessages) {
        FMessages->Error(text, QString::fromUtf8(TfmMain::AppTitle));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(TfmMain::AppTitle), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorReport"));
    // Messages can hold paths or foreign text; as plain text, characters such as "<" are shown and
    // not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EError& e) {
        ShowErrorReport(e.Message());
    } catch (const std::exception& e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}
