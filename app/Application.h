// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TApplication: the program's QApplication. Every exception that leaves an event handler ends
// that handler and is shown in the application's error report; the program goes on.
#include <QApplication>
#include <QTranslator>
#include <memory>

class IMessageDialog;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The text of the error report for a message: a full stop is added when the last
    // character sorts after ".".
    static QString ErrorReportText(const QString& message);
    // Shows the error report: an error box with the caption "Ярлыкарь 1.0", through the
    // platform's message dialog when one is set.
    void ShowErrorReport(const QString& message);
    void SetMessages(std::shared_ptr<IMessageDialog> messages) { FMessages = std::move(messages); }

private:
    std::shared_ptr<IMessageDialog> FMessages;
    QTranslator FQtTranslator; // Qt's own strings in Russian
};
