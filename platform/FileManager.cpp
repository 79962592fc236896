// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>

namespace {
// A file manager that is started by the bus for the call may take a while to answer.
constexpr int ReplyTimeoutMs = 10000;
} // namespace

void ShowItemsInFileManager(const QString& uri, std::function<void()> otherwise) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Even without a bus, otherwise goes through the event loop, so a caller never sees it run
        // before this function has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(otherwise));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes an array of URIs and a startup ID, so the second argument must be there even
    // with nothing to pass.
    call << QStringList{uri} << QString();
    // The application owns the watcher, which has to outlive this function until the reply or the
    // timeout arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ReplyTimeoutMs),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [otherwise = std::move(otherwise)](QDBusPendingCallWatcher* done) {
                         if (done->isError() && otherwise)
                             otherwise();
                         // Deleted later because the watcher is still emitting finished at this
                         // point.
                         done->deleteLater();
                     });
}
