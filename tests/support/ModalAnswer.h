// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' one answerer of modal windows. A command that opens a dialog runs its own event
// loop; a timer looks for the active modal window every 10 ms and runs the test's answer on
// it. A window the answer leaves open is closed (a dialog rejected), so that a failing check
// cannot hang the test; a window that never came fails the test.

#include "support/Waits.h"
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <type_traits>

enum class TModal {
    One,      // the first window only; none within the timeout fails the test
    Every,    // every window while the answerer lives; none at all fails the test
    AnyNumber // every window, and none is as good (the test compares Seen itself)
};

class TModalAnswer : public QObject {
public:
    static constexpr int DefaultTimeoutMs = TestWaitMs;

    // Every window is closed without an answer.
    explicit TModalAnswer(TModal mode = TModal::One, int timeoutMs = DefaultTimeoutMs)
        : TModalAnswer(TWindowAnswer(), mode, timeoutMs) {}
    // answer takes the window as a pointer to its class (QWidget, QDialog, TfmMove, ...); a
    // modal window of another class fails the test.
    template <class F>
    explicit TModalAnswer(F answer, TModal mode = TModal::One, int timeoutMs = DefaultTimeoutMs)
        : TModalAnswer(As<std::remove_pointer_t<typename TArgOf<F>::Type>>(std::move(answer)), mode,
                       timeoutMs) {}
    // Fails the running test when a window was expected and none came.
    ~TModalAnswer() override;

    QStringList Seen;  // the objectName of every window answered, in order
    bool Left = false; // an answer left its window open and it was closed here
    bool Answered() const { return !Seen.isEmpty(); }
    QString ObjectName() const { return Seen.isEmpty() ? QString() : Seen.first(); }
    // The test checks that no window came: true when none did, and none is expected any more.
    bool NoneCame() {
        FMode = TModal::AnyNumber;
        return Seen.isEmpty();
    }

private:
    using TWindowAnswer = std::function<void(QWidget*)>;
    template <class F> struct TArgOf : TArgOf<decltype(&F::operator())> {};
    template <class C, class R, class A> struct TArgOf<R (C::*)(A) const> { using Type = A; };
    template <class C, class R, class A> struct TArgOf<R (C::*)(A)> { using Type = A; };
    // The answer, for windows of class T.
    template <class T, class F> static TWindowAnswer As(F answer) {
        return [answer](QWidget* window) mutable {
            T* typed = qobject_cast<T*>(window);
            if (!typed) {
                const QByteArray what = "a modal window of another class came: " +
                                        QByteArray(window->metaObject()->className());
                QTest::qFail(what.constData(), __FILE__, __LINE__);
                return;
            }
            answer(typed);
        };
    }
    TModalAnswer(TWindowAnswer answer, TModal mode, int timeoutMs);

    TWindowAnswer FAnswer;
    TModal FMode;
    int FTimeoutMs;
    QTimer FPoll;
    QElapsedTimer FSince;
    QPointer<QWidget> FAnswering;
    void Look();
    void Fail();
};

// "objectName:text of its first line edit", the form tests record a window in.
QString DescribeWindow(QWidget* window);

// Closes a dialog the way its user does: with ok, the OK button, which must be enabled
// (beforeOk, when set, runs just before the click, the dialog still open); else Cancel.
void CloseDialog(bool ok, QWidget* okButton, QWidget* cancelButton,
                 const std::function<void()>& beforeOk = {});
