// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The database engine: start, and the aliases that name the folders holding tables.

#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class TSession {
public:
    // The default session every table uses.
    static TSession& Default();

    // Starts the engine. Interface version 400 is the only one understood. 0 means the engine
    // can be used; any other value is a failure. Loads the persistent aliases from the engine's
    // configuration file (ConfigFile()).
    int Start(int interfaceVersion);
    bool Started() const { return FStarted; }

    // Alias names compare case-insensitively.
    bool IsAlias(const QString& name) const;
    // Adds an alias for this run only; params are "KEY=value" lines, PATH among them.
    void AddAlias(const QString& name, const QString& driver, const QStringList& params);
    // The PATH parameter of an alias; throws EDatabaseError for an unknown alias.
    QString AliasPath(const QString& name) const;
    // An alias whose driver is POSTGRESQL names a database on a server: its CONNINFO
    // parameter is a libpq connection string or URI (never with a password in it).
    bool IsServerAlias(const QString& name) const;
    // The CONNINFO parameter of a server alias; throws EDatabaseError for another alias.
    QString AliasConnInfo(const QString& name) const;

    // $XDG_CONFIG_HOME/ferlax/engine.ini (default ~/.config/ferlax/engine.ini).
    static QString ConfigFile();
    // Persistent aliases in the configuration file (used by ferlax-db).
    static void SavePersistentAlias(const QString& name, const QString& path);
    // A persistent alias of a server database; a connection string that cannot be read or
    // carries a password is refused and nothing is written.
    static void SavePersistentServerAlias(const QString& name, const QString& connInfo);
    static bool RemovePersistentAlias(const QString& name);
    // name -> PATH, or "postgresql:" followed by the connection string for a server alias
    // (as Server::ShownConnInfo shows it: never with a password)
    static QHash<QString, QString> PersistentAliases();

    // How long a table waits for a file another program holds locked before the command
    // fails, in milliseconds (5000 unless set; tests set a short one). The program stays alive
    // during the wait (TKeepAlive).
    int BusyTimeout() const { return FBusyTimeout; }
    void SetBusyTimeout(int ms) { FBusyTimeout = ms < 0 ? 0 : ms; }

    // Forgets every alias and the started state (tests).
    void Reset();

    // Runs once, before the first post or delete of this run through any table (the program
    // backs the catalogue up there); it must not throw. The hook and the write that ran it
    // share one busy timeout: their waits for a locked file together last no longer than
    // BusyTimeout(). The write keeps the returned scope while it runs.
    class [[nodiscard]] TWriteScope {
    public:
        explicit TWriteScope(TSession* owner) : FOwner(owner) {}
        TWriteScope(const TWriteScope&) = delete;
        TWriteScope& operator=(const TWriteScope&) = delete;
        ~TWriteScope() {
            if (FOwner)
                FOwner->FFirstWrite.reset();
        }

    private:
        TSession* FOwner;
    };
    void SetBeforeFirstWrite(std::function<void()> hook) { FBeforeFirstWrite = std::move(hook); }
    TWriteScope BeforeWrite() {
        auto hook = std::exchange(FBeforeFirstWrite, nullptr);
        if (!hook)
            return TWriteScope(nullptr);
        FFirstWrite.emplace(FBusyTimeout);
        hook();
        return TWriteScope(this);
    }
    // The end of the waits of the command now running: the first write's shared deadline,
    // else BusyTimeout() from now.
    QDeadlineTimer BusyDeadline() const {
        return FFirstWrite ? *FFirstWrite : QDeadlineTimer(FBusyTimeout);
    }

private:
    struct TAlias {
        QString Name;
        QString Driver;
        QStringList Params;
    };
    bool FStarted = false;
    int FBusyTimeout = 5000;
    QHash<QString, TAlias> FAliases; // key: lower-case name
    std::function<void()> FBeforeFirstWrite;
    std::optional<QDeadlineTimer> FFirstWrite; // while the first write of the run runs
};
