// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/BusyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QVector>

namespace {

int Depth = 0;

// Holds back a window close asked for during the wait (the close handler asks questions and
// saves settings, a second command); the close is asked again once the wait is over.
class TCloseHold : public QObject {
public:
    QVector<QPointer<QObject>> Held;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched->isWidgetType()) {
            if (!Held.contains(watched))
                Held.append(watched);
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

bool TKeepAlive::Running() {
    return Depth > 0;
}

void TKeepAlive::Process() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || Depth > 0 || QThread::currentThread() != app->thread())
        return;
    ++Depth;
    TCloseHold hold;
    app->installEventFilter(&hold);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    app->removeEventFilter(&hold);
    --Depth;
    // A close held back is asked again from the main loop, after the command that waited.
    for (const QPointer<QObject>& target : hold.Held)
        if (target)
            QMetaObject::invokeMethod(target, "close", Qt::QueuedConnection);
}
