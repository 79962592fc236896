// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-wide key through the desktop portal (org.freedesktop.portal.GlobalShortcuts on
// the session bus): a session is created, the key is bound in it with its preferred trigger
// (the desktop asks the user, who may choose another key or none), and the portal signals each
// activation. Each request's answer is the Response signal of its Request object, whose path
// the request's handle_token fixes; it is listened for before the request is made. A new key
// closes the session and binds it in a new one; releasing closes the session.
#include "platform/GlobalKey.h"
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>

namespace {
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// A desktop that starts its portal for the first call may take a while to answer it; the
// user's answer to the dialog comes as a signal, which is waited for without a limit.
constexpr int CallTimeoutMs = 25000;

// One shortcut as the portal takes and gives them: a(sa{sv}).
struct TPortalShortcutEntry {
    QString Id;
    QVariantMap Properties;
};
} // namespace

Q_DECLARE_METATYPE(TPortalShortcutEntry)

namespace {
QDBusArgument& operator<<(QDBusArgument& arg, const TPortalShortcutEntry& entry) {
    arg.beginStructure();
    arg << entry.Id << entry.Properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, TPortalShortcutEntry& entry) {
    arg.beginStructure();
    arg >> entry.Id >> entry.Properties;
    arg.endStructure();
    return arg;
}

void RegisterTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<TPortalShortcutEntry>();
        qDBusRegisterMetaType<QList<TPortalShortcutEntry>>();
        return true;
    }();
    (void)once;
}

// The bus's name for this connection as a path element: ":1.42" -> "1_42".
QString SenderElement(const QDBusConnection& bus) {
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString PathOf(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>() &&
        value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

class TPortalShortcut : public QObject, public IGlobalShortcut {
    Q_OBJECT
public:
    TPortalShortcut() : FBus(QDBusConnection::sessionBus()) { RegisterTypes(); }
    ~TPortalShortcut() override { Release(); }

    void Register(const QString& id, const QString& description, const QKeySequence& key,
                  TDone done) override {
        Release();
        FId = id;
        FDone = std::move(done);
        FShown = key.toString(QKeySequence::NativeText);
        const std::optional<TKeyParts> parts = KeyPartsOf(key);
        if (!parts) {
            Finish(TGlobalKeyResult::Unavailable,
                   QStringLiteral("The key %1 cannot be registered for the whole desktop.")
                       .arg(FShown));
            return;
        }
        FDescription = description;
        FTrigger = PortalTrigger(*parts);
        QVariantMap options;
        options.insert(QStringLiteral("session_handle_token"), NextToken());
        Request(QStringLiteral("CreateSession"), {}, options, SLOT(SessionCreated(QDBusMessage)));
    }
    void SetPressHandler(TPressed pressed) override { FPressed = std::move(pressed); }
    void Release() override {
        ++FGeneration; // answers to the requests made so far are for nobody now
        FDone = nullptr;
        StopListening();
        if (!FSession.isEmpty()) {
            FBus.disconnect(PortalService, PortalPath, ShortcutsInterface,
                            QStringLiteral("Activated"), this, SLOT(Activated(QDBusMessage)));
            FBus.asyncCall(QDBusMessage::createMethodCall(PortalService, FSession, SessionInterface,
                                                          QStringLiteral("Close")));
            FSession.clear();
        }
    }
    QString Method() const override { return QStringLiteral("portal"); }

private Q_SLOTS:
    void SessionCreated(const QDBusMessage& response) {
        StopListening();
        const auto [code, results] = Answer(response);
        if (code != 0) {
            Refused(code);
            return;
        }
        FSession = PathOf(results.value(QStringLiteral("session_handle")));
        if (FSession.isEmpty()) {
            Finish(TGlobalKeyResult::Unavailable,
                   QStringLiteral("The desktop portal made no session for the key."));
            return;
        }
        FBus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"),
                     this, SLOT(Activated(QDBusMessage)));
        QVariantMap properties;
        properties.insert(QStringLiteral("description"), FDescription);
        properties.insert(QStringLiteral("preferred_trigger"), FTrigger);
        const QList<TPortalShortcutEntry> shortcuts{{FId, properties}};
        Request(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(FSession)), QVariant::fromValue(shortcuts),
                 QString()},
                {}, SLOT(ShortcutsBound(QDBusMessage)));
    }
    void ShortcutsBound(const QDBusMessage& response) {
        StopListening();
        const auto [code, results] = Answer(response);
        if (code != 0) {
            Refused(code);
            return;
        }
        const auto bound =
            qdbus_cast<QList<TPortalShortcutEntry>>(results.value(QStringLiteral("shortcuts")));
        for (const TPortalShortcutEntry& entry : bound)
            if (entry.Id == FId) {
                const QString trigger =
                    entry.Properties.value(QStringLiteral("trigger_description")).toString();
                Finish(TGlobalKeyResult::Registered, trigger.isEmpty() ? FShown : trigger);
                return;
            }
        Finish(TGlobalKeyResult::Declined,
               QStringLiteral("The desktop bound no key to the command."));
    }
    void Activated(const QDBusMessage& signal) {
        const QList<QVariant> args = signal.arguments();
        if (args.size() < 3 || PathOf(args.at(0)) != FSession || args.at(1).toString() != FId)
            return;
        if (FPressed)
            FPressed(quint32(args.at(2).toULongLong()));
    }

private:
    // Makes a request of the portal: its arguments, then the options with the handle_token;
    // the answer goes to the slot.
    void Request(const QString& method, QList<QVariant> args, QVariantMap options,
                 const char* slot) {
        const QString token = NextToken();
        options.insert(QStringLiteral("handle_token"), token);
        Listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                   .arg(SenderElement(FBus), token),
               slot);
        QDBusMessage call =
            QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
        args.append(options);
        call.setArguments(args);
        auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, CallTimeoutMs), this);
        const int generation = FGeneration;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, generation, slot](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    if (generation != FGeneration)
                        return;
                    const QDBusPendingReply<QDBusObjectPath> reply = *w;
                    if (reply.isError()) {
                        StopListening();
                        Finish(TGlobalKeyResult::Unavailable,
                               QStringLiteral("The desktop portal refused the key: %1")
                                   .arg(reply.error().message()));
                        return;
                    }
                    // a portal of an older version answers on a path of its own choosing
                    if (reply.value().path() != FListening)
                        Listen(reply.value().path(), slot);
                });
    }
    void Listen(const QString& path, const char* slot) {
        StopListening();
        FListening = path;
        FListeningSlot = slot;
        FBus.connect(PortalService, path, RequestInterface, QStringLiteral("Response"), this, slot);
    }
    void StopListening() {
        if (FListening.isEmpty())
            return;
        FBus.disconnect(PortalService, FListening, RequestInterface, QStringLiteral("Response"),
                        this, FListeningSlot);
        FListening.clear();
    }
    static std::pair<uint, QVariantMap> Answer(const QDBusMessage& response) {
        const QList<QVariant> args = response.arguments();
        if (args.size() < 2)
            return {2u, {}};
        return {args.at(0).toUInt(), qdbus_cast<QVariantMap>(args.at(1))};
    }
    void Refused(uint code) {
        if (code == 1)
            Finish(TGlobalKeyResult::Declined,
                   QStringLiteral("The key %1 was declined in the desktop's dialog.").arg(FShown));
        else
            Finish(TGlobalKeyResult::Unavailable,
                   QStringLiteral("The desktop portal could not bind the key %1.").arg(FShown));
    }
    void Finish(TGlobalKeyResult result, const QString& detail) {
        TDone done = std::move(FDone);
        FDone = nullptr;
        if (done)
            done(result, detail);
    }
    // Unique in the process: a request's path is the connection's name and its token, and every
    // service of the program shares the one connection.
    static QString NextToken() {
        static int tokens = 0;
        return QStringLiteral("ferlax%1").arg(++tokens);
    }

    QDBusConnection FBus;
    QString FId, FDescription, FTrigger, FShown;
    QString FSession;
    QString FListening;
    const char* FListeningSlot = nullptr;
    int FGeneration = 0;
    TDone FDone;
    TPressed FPressed;
};

} // namespace

std::unique_ptr<IGlobalShortcut> CreatePortalShortcut() {
    return std::make_unique<TPortalShortcut>();
}

void AskPortalOffered(QObject* context, std::function<void(bool)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            context, [answer = std::move(answer)] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    // the interface is offered when the portal has its version
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << ShortcutsInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *w;
                         answer(!reply.isError() && reply.value().variant().toUInt() >= 1);
                     });
}

#include "PortalShortcut.moc"
