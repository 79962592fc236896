// SPDX-License-Identifier: GPL-3.0-or-later
// A recording stand-in for the desktop portal's GlobalShortcuts interface, for tests on a
// private session bus: it owns org.freedesktop.portal.Desktop, answers CreateSession and
// BindShortcuts the way the portal does (the method returns the Request object's path, the
// outcome follows as that object's Response signal), and writes down every call it gets with
// its D-Bus signature, so a test reads what the program asked in the bus's own terms. Its
// marshalling is its own, not the program's. The control interface org.ferlax.PortalRecorder
// on /recorder gives the calls (Calls), sends Activated for a shortcut of a session (Activate)
// and chooses the next BindShortcuts answer (Answer: "bind", "decline", "none", "fail").

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>

namespace {
// Plays the portal's side of a D-Bus conversation in a process of its own, driven by messages from
// the event loop. One virtual object receives the calls on the portal's paths and on the control
// path, and sorts them by path, interface, member and signature. Portal calls add a line of text
// to a shared list before they are answered; control calls read that list, set the answer for
// later bindings or send a signal. Requests and sessions are not kept as objects: their paths are
// worked out from the caller's bus name and its tokens.
struct TEntry {
    QString Id;
    QVariantMap Properties;
};
} // namespace
// The macro has to stand at global scope, which is why the unnamed namespace is closed before it
// and opened again after it.
Q_DECLARE_METATYPE(TEntry)

namespace {
// The order of the fields fixes the signature: a string and then a vardict make (sa{sv}), and a
// list of entries a(sa{sv}).
QDBusArgument& operator<<(QDBusArgument& arg, const TEntry& e) {
    arg.beginStructure();
    arg << e.Id << e.Properties;
    arg.endStructure();
    return arg;
}
// Must read the fields in the order the writer above puts them.
const QDBusArgument& operator>>(const QDBusArgument& arg, TEntry& e) {
    arg.beginStructure();
    arg >> e.Id >> e.Properties;
    arg.endStructure();
    return arg;
}

const QString Portal = QStringLiteral("/org/freedesktop/portal/desktop");

// "key=value,key=value" of a vardict, keys in order.
QString Dict(const QVariantMap& map) {
    QStringList parts;
    // QVariantMap iterates in key order, so the text does not depend on the order in which the
    // caller sent the entries: b=1 and a=x always give "a=x,b=1".
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    return parts.join(QLatin1Char(','));
}

class TRecorder : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }

    // Returning true tells QtDBus that the message has been dealt with; on false, QtDBus sends the
    // error reply itself.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString member = m.member();
        const QList<QVariant> args = m.arguments();
        // Tested first, so that a test's own control calls do not end up in the recorded list.
        if (m.path() == QLatin1String("/recorder"))
            return Control(m, bus);
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get")) {
            // value() gives an invalid variant for a missing argument, so a call that is too short
            // gets the error reply instead of reading past the list.
            if (args.value(0).toString() ==
                    QLatin1String("org.freedesktop.portal.GlobalShortcuts") &&
                args.value(1).toString() == QLatin1String("version"))
                bus.send(m.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            else
                bus.send(m.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("no such property")));
            return true;
        }
        if (m.interface() == QLatin1String("org.freedesktop.portal.Session") &&
            member == QLatin1String("Close")) {
            // The path of the call is the session's handle, so the line shows which session was
            // closed.
            FCalls << QStringLiteral("Close ") + m.path();
            bus.send(m.createReply());
            return true;
        }
        if (m.interface() != QLatin1String("org.freedesktop.portal.GlobalShortcuts"))
            return false;
        // Turns the caller's unique name into a path element: ":1.42" becomes "1_42".
        const QString sender = m.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        // The signature is checked along with the name, so args.at(0) is sure to exist. A call
        // with other types falls through to the "not answered" line at the end.
        if (member == QLatin1String("CreateSession") && m.signature() == QLatin1String("a{sv}")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.at(0));
            FCalls << QStringLiteral("CreateSession %1 %2").arg(m.signature(), Dict(options));
            // Caller ":1.42" with the token "t1" gets
            // /org/freedesktop/portal/desktop/request/1_42/t1. The caller can work this out
            // beforehand and subscribe to Response before it calls.
            const QString request =
                Portal + QStringLiteral("/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
            const QString session =
                Portal +
                QStringLiteral("/session/%1/%2")
                    .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            // The reply has to go out before the signal, which names the path returned here.
            bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // the portal gives the session's handle as a string
            Respond(bus, request, 0, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts") &&
            m.signature() == QLatin1String("oa(sa{sv})sa{sv}")) {
            const QString session = args.at(0).value<QDBusObjectPath>().path();
            const auto shortcuts = qdbus_cast<QList<TEntry>>(args.at(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(args.at(3));
            QStringList listed;
            for (const TEntry& e : shortcuts)
                listed << e.Id + QLatin1Char('{') + Dict(e.Properties) + QLatin1Char('}');
            FCalls << QStringLiteral("BindShortcuts %1 %2 %3 \"%4\" %5")
                          .arg(m.signature(), session, listed.join(QLatin1Char(' ')),
                               args.at(2).toString(), Dict(options));
            const QString request =
                Portal + QStringLiteral("/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
            // The call is already recorded at this point; the caller gets an error in place of a
            // request path, and no Response follows.
            if (FAnswer == QLatin1String("error")) {
                bus.send(m.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
                return true;
            }
            bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QList<TEntry> bound;
            // Only "bind" fills the list. The trigger text is fixed, whatever trigger the caller
            // preferred.
            if (FAnswer == QLatin1String("bind"))
                for (const TEntry& e : shortcuts)
                    bound.append({e.Id,
                                  {{QStringLiteral("description"),
                                    e.Properties.value(QStringLiteral("description"))},
                                   {QStringLiteral("trigger_description"),
                                    QStringLiteral("Press Ctrl+Alt+Space")}}});
            // Texts other than "decline" and "fail" end in code 0, so "none" is a success with an
            // empty list of shortcuts.
            const uint code = FAnswer == QLatin1String("decline") ? 1u
                              : FAnswer == QLatin1String("fail")  ? 2u
                                                                  : 0u;
            QVariantMap results;
            if (code == 0)
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
            Respond(bus, request, code, results);
            return true;
        }
        // The signature received is part of the line, so a call marshalled with the wrong types
        // can be recognised in the list.
        FCalls << QStringLiteral("%1 %2 (not answered)").arg(member, m.signature());
        bus.send(m.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }

private:
    static void Respond(const QDBusConnection& bus, const QString& request, uint code,
                        const QVariantMap& results) {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // A uint followed by a map gives the signal the signature ua{sv}.
        response << code << results;
        QDBusConnection(bus).send(response);
    }
    bool Control(const QDBusMessage& m, const QDBusConnection& bus) {
        const QList<QVariant> args = m.arguments();
        if (m.member() == QLatin1String("Calls")) {
            // The list is returned but not cleared, so it grows for as long as the process runs.
            bus.send(m.createReply(FCalls));
        } else if (m.member() == QLatin1String("Answer") && args.size() == 1) {
            // The choice stays in force for later BindShortcuts calls until Answer is called
            // again.
            FAnswer = args.at(0).toString();
            bus.send(m.createReply());
        } else if (m.member() == QLatin1String("Activate") && args.size() == 2) {
            QDBusMessage activated = QDBusMessage::createSignal(
                Portal, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                QStringLiteral("Activated"));
            // The session path and the shortcut's id are passed on as given, without comparing
            // them with earlier calls. The time stamp is a fixed number, so a test can expect it
            // exactly.
            activated << QVariant::fromValue(QDBusObjectPath(args.at(0).toString()))
                      << args.at(1).toString() << quint64(987654321) << QVariantMap();
            QDBusConnection(bus).send(activated);
            bus.send(m.createReply());
        } else {
            bus.send(m.createErrorReply(QDBusError::UnknownMethod, m.member()));
        }
        return true;
    }

    QStringList FCalls;
    QString FAnswer = QStringLiteral("bind");
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both types must be registered before the first message arrives, because the bindings are
    // read and written through them.
    qDBusRegisterMetaType<TEntry>();
    qDBusRegisterMetaType<QList<TEntry>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    TRecorder recorder;
    // The objects are registered before the name is taken, so a client that waits for the name
    // finds them ready. SubPath also brings in calls to the session paths below the portal's.
    if (!bus.registerVirtualObject(Portal, &recorder, QDBusConnection::SubPath) ||
        !bus.registerVirtualObject(QStringLiteral("/recorder"), &recorder) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "portal recorder: cannot take the portal's name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}
