// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ModalAnswer.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

// Polling starts at construction, so the object must exist before the command that opens the
// dialog; the dialog's own event loop then fires the timer. The timeout counts from here too.
TModalAnswer::TModalAnswer(TWindowAnswer answer, TModal mode, int timeoutMs)
    : FAnswer(std::move(answer)), FMode(mode), FTimeoutMs(timeoutMs) {
    FPoll.setInterval(10);
    connect(&FPoll, &QTimer::timeout, this, &TModalAnswer::Look);
    FSince.start();
    FPoll.start();
}

TModalAnswer::~TModalAnswer() {
    FPoll.stop();
    if (FMode != TModal::AnyNumber && Seen.isEmpty())
        Fail();
}

void TModalAnswer::Fail() {
    // A test that has already failed keeps its first message, so the destructor adds no second one
    // after a timeout.
    if (!QTest::currentTestFailed())
        QTest::qFail(
            qPrintable(
                QStringLiteral("no modal window came within %1 ms of asking").arg(FTimeoutMs)),
            __FILE__, __LINE__);
}

void TModalAnswer::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    // An answer that runs events lets the timer fire again; the window being answered is skipped,
    // so its answer is not re-entered.
    if (!modal || !modal->isVisible() || modal == FAnswering) {
        // waiting for the first window is bounded; later ones come while the answerer lives
        if (FMode == TModal::One && Seen.isEmpty() && FSince.elapsed() > FTimeoutMs) {
            FPoll.stop();
            Fail();
        }
        return;
    }
    // Stopped before the answer runs, so a second window opened by it is not taken as well.
    if (FMode == TModal::One)
        FPoll.stop();
    Seen << modal->objectName();
    // The answer may close and delete the window; the guard then reads null instead of dangling.
    QPointer<QWidget> guard(modal);
    FAnswering = modal;
    if (FAnswer)
        FAnswer(modal);
    FAnswering = nullptr;
    if (guard && guard->isVisible()) {
        Left = static_cast<bool>(FAnswer);
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
            dialog->reject();
        else
            guard->close();
    }
}

QString DescribeWindow(QWidget* window) {
    // Without a line edit the text is empty, giving "name:".
    const auto* edit = window->findChild<QLineEdit*>();
    return window->objectName() + QLatin1Char(':') + (edit ? edit->text() : QString());
}

void CloseDialog(bool ok, QWidget* okButton, QWidget* cancelButton,
                 const std::function<void()>& beforeOk) {
    if (!ok) {
        QTest::mouseClick(cancelButton, Qt::LeftButton);
        return;
    }
    // On failure QVERIFY returns from this function only, leaving the dialog open and the caller
    // running.
    QVERIFY(okButton->isEnabled());
    if (beforeOk)
        beforeOk();
    QTest::mouseClick(okButton, Qt::LeftButton);
}
