// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/BusyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

namespace {

int Depth = 0;

TInputHold* CurrentHold = nullptr;
TInputHold::TKeyReplay KeyReplay;

// Holds back a window close asked for during the wait (the close handler asks questions and
// saves settings, a second command); the close is asked again once the wait is over.
class TCloseHold : public QObject {
public:
    using QObject::QObject;
    bool Active = false; // a Process() call runs
    QVector<QPointer<QObject>> Held;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!Active)
            return false;
        if (CurrentHold && CurrentHold->Take(watched, event))
            return true;
        if (event->type() == QEvent::Close && watched->isWidgetType()) {
            if (!Held.contains(watched))
                Held.append(watched);
            event->ignore();
            return true;
        }
        return false;
    }
};

// The one filter, installed once and left in place: the application walks its filters by
// position, and one installed (put first) while an event passes them would make the event meet
// the filter that was handling it a second time.
QPointer<TCloseHold> Hold;

TCloseHold& HoldFilter(QCoreApplication* app) {
    if (!Hold) {
        Hold = new TCloseHold(app);
        app->installEventFilter(Hold);
    }
    return *Hold;
}

} // namespace

void TKeepAlive::Prepare() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        HoldFilter(app);
}

bool TKeepAlive::Running() {
    return Depth > 0;
}

void TKeepAlive::Process() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || Depth > 0 || QThread::currentThread() != app->thread())
        return;
    ++Depth;
    TCloseHold& hold = HoldFilter(app);
    hold.Active = true;
    hold.Held.clear();
    QCoreApplication::processEvents(CurrentHold ? QEventLoop::ExcludeSocketNotifiers
                                                : QEventLoop::ExcludeUserInputEvents |
                                                      QEventLoop::ExcludeSocketNotifiers);
    hold.Active = false;
    const QVector<QPointer<QObject>> held = std::exchange(hold.Held, {});
    --Depth;
    // A close held back is asked again from the main loop, after the command that waited.
    for (const QPointer<QObject>& target : held)
        if (target)
            QMetaObject::invokeMethod(target, "close", Qt::QueuedConnection);
}

// ---- TInputHold -----------------------------------------------------------------------------

struct TInputHold::TImpl {
    TInputHold* Outer = nullptr;
    struct THeld {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };
    std::vector<THeld> Held;
    int Presses = 0;
};

TInputHold::TInputHold() : F(new TImpl) {
    F->Outer = CurrentHold;
    CurrentHold = this;
}

TInputHold::~TInputHold() {
    Release(false);
    CurrentHold = F->Outer;
    delete F;
}

TInputHold* TInputHold::Current() {
    return CurrentHold;
}

bool TInputHold::Take(QObject* receiver, QEvent* event) {
    // a window's input reaches its widgets through a second delivery: the first one is held
    if (!event->spontaneous() || (!receiver->isWidgetType() && !receiver->isWindowType()))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        ++F->Presses;
        break;
    case QEvent::ShortcutOverride:
        // The window's shortcuts run nothing during the wait (a command inside a command's
        // wait): taken as the focused control's, the key press comes to the window and is held,
        // and its replay asks the shortcuts again.
        event->accept();
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    F->Held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

int TInputHold::Release(bool drop) {
    std::vector<TImpl::THeld> held;
    held.swap(F->Held);
    const int presses = std::exchange(F->Presses, 0);
    if (drop)
        return presses;
    for (TImpl::THeld& h : held) {
        if (!h.Receiver)
            continue;
        if (KeyReplay && h.Event->type() == QEvent::KeyPress) {
            // in its turn among the events posted back
            QMetaObject::invokeMethod(
                h.Receiver,
                [receiver = h.Receiver, event = std::shared_ptr<QEvent>(std::move(h.Event))] {
                    if (receiver && !(KeyReplay && KeyReplay(receiver, *event)))
                        QCoreApplication::sendEvent(receiver, event.get());
                },
                Qt::QueuedConnection);
            continue;
        }
        QCoreApplication::postEvent(h.Receiver, h.Event.release());
    }
    return 0;
}

void TInputHold::SetKeyReplay(TKeyReplay replay) {
    KeyReplay = std::move(replay);
}
