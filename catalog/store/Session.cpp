// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/Session.h"
#include "catalog/files/IniFile.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/ServerConnection.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>
#include <sqlite3.h>

namespace {
// Start compares this for equality, so a higher number is refused just as a lower one is.
constexpr int EngineInterfaceVersion = 400;

// The engine's configuration file: one section per alias, "KEY=value" lines in it (PATH, and
// TYPE for another driver). The aliases are written through the settings editor, which keeps
// every line outside the sections it rewrites (comments, other aliases) as it is.

// Reads the engine's configuration file. A missing file is an empty configuration; a file
// that is there but cannot be read (a folder, a FIFO, a device, too large) is an error.
bool LoadConfig(std::optional<TIniFile>& config, QString* error) {
    // The object is created before its readability is known, so config holds a value even after a
    // failure. Callers must go by the returned bool.
    config.emplace(TSession::ConfigFile());
    if (config->Readable())
        return true;
    // error may be null: Start passes none, because it reports a failure by number.
    if (error)
        *error = QStringLiteral("Cannot read the engine configuration %1: %2")
                     .arg(config->FileName(), config->ReadError());
    return false;
}

void SaveConfig(TIniFile& config) {
    // On a first run the folder may not exist yet. mkpath also succeeds when it is already there.
    QDir().mkpath(QFileInfo(config.FileName()).absolutePath());
    // the file's end as the engine always wrote it: no blank lines after the last value
    config.TrimEnd();
    QString error;
    if (!config.Save(error))
        throw EDatabaseError(QStringLiteral("Cannot write the engine configuration %1: %2")
                                 .arg(config.FileName(), error));
}

// The aliases in file order; of sections of the same name the first counts.
QStringList AliasSections(const TIniFile& config) {
    // Sections [Main] and [MAIN] give the one name Main. The comparison ignores case because the
    // session keeps its aliases under lower-case keys, where the two would collide.
    QStringList names;
    for (const QString& name : config.SectionNames()) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty() || names.contains(trimmed, Qt::CaseInsensitive))
            continue;
        names << trimmed;
    }
    return names;
}

// An alias name must be usable as a section name of the configuration file.
void CheckAliasName(const QString& name) {
    // Blanks at either end are refused because AliasSections trims section names: such an alias
    // would come back from the file under a different name.
    if (name.trimmed().isEmpty() || name.trimmed() != name || name.contains(QLatin1Char('[')) ||
        name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n')) ||
        name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('=')))
        throw EDatabaseError(QStringLiteral("Invalid alias name \"%1\"").arg(name));
}

// The first line whose key matches wins, and the value is everything after the first "=", so
// PATH=/a=b gives /a=b. A line without "=" or with nothing before it is skipped. An absent key and
// an empty value both give an empty string.
QString ParamValue(const QStringList& params, const QString& key) {
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}
bool IsServerDriver(const QString& driver) {
    return driver.trimmed().compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0;
}
} // namespace

TSession& TSession::Default() {
    static TSession session;
    return session;
}

// Returns 1 for a wrong interface version, 2 when SQLite cannot be initialised and 3 when the
// configuration file cannot be read. None of these sets FStarted, so a later call tries again from
// the beginning.
int TSession::Start(int interfaceVersion) {
    if (interfaceVersion != EngineInterfaceVersion)
        return 1;
    // A repeated call does not read the file again. Aliases saved meanwhile are seen after Reset()
    // and a new Start.
    if (FStarted)
        return 0;
    if (sqlite3_initialize() != SQLITE_OK)
        return 2;
    std::optional<TIniFile> config;
    if (!LoadConfig(config, nullptr))
        return 3;
    for (const QString& name : AliasSections(*config)) {
        if (FAliases.contains(name.toLower()))
            continue; // an alias added for this run wins
        // SavePersistentAlias writes no TYPE, so a section without one has to mean a folder of
        // SQLite tables.
        const QString driver =
            config->ReadString(name, QStringLiteral("TYPE"), QStringLiteral("SQLITE"));
        const QString path = config->ReadString(name, QStringLiteral("PATH"), QString());
        // The line is added even when PATH is missing, as it is for a server alias. AliasPath then
        // finds an empty value and reports that the alias has no PATH.
        QStringList params{QStringLiteral("PATH=") + path};
        if (IsServerDriver(driver))
            params << QStringLiteral("CONNINFO=") +
                          config->ReadString(name, QStringLiteral("CONNINFO"), QString());
        FAliases.insert(name.toLower(), TAlias{name, driver, params});
    }
    FStarted = true;
    return 0;
}

bool TSession::IsAlias(const QString& name) const {
    return FAliases.contains(name.toLower());
}

// Neither the driver nor the parameters are checked here. A missing PATH or CONNINFO comes to
// light when AliasPath or AliasConnInfo asks for it.
void TSession::AddAlias(const QString& name, const QString& driver, const QStringList& params) {
    CheckAliasName(name);
    if (IsAlias(name))
        throw EDatabaseError(QStringLiteral("Alias \"%1\" already exists").arg(name));
    FAliases.insert(name.toLower(), TAlias{name, driver, params});
}

QString TSession::AliasPath(const QString& name) const {
    const auto it = FAliases.constFind(name.toLower());
    if (it == FAliases.constEnd())
        throw EDatabaseError(QStringLiteral("Unknown database alias \"%1\"").arg(name));
    const QString path = ParamValue(it->Params, QStringLiteral("PATH"));
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Alias \"%1\" has no PATH").arg(name));
    return path;
}

// An unknown name gives false instead of an exception. TTable::Open relies on that: it asks this
// first, then tries the name as a folder alias and as an absolute path.
bool TSession::IsServerAlias(const QString& name) const {
    const auto it = FAliases.constFind(name.toLower());
    return it != FAliases.constEnd() && IsServerDriver(it->Driver);
}

// The key must stand at the very start of the line, in any case, and 9 is the length of
// "CONNINFO=". The line CONNINFO=host=db dbname=cat gives host=db dbname=cat.
QString TSession::AliasConnInfo(const QString& name) const {
    const auto it = FAliases.constFind(name.toLower());
    if (it == FAliases.constEnd())
        throw EDatabaseError(QStringLiteral("Unknown database alias \"%1\"").arg(name));
    if (!IsServerDriver(it->Driver))
        throw EDatabaseError(QStringLiteral("Alias \"%1\" names no server").arg(name));
    // the text after the first "=": a connection string has "=" signs of its own
    for (const QString& line : it->Params)
        if (line.startsWith(QLatin1String("CONNINFO="), Qt::CaseInsensitive))
            return line.mid(9).trimmed();
    throw EDatabaseError(QStringLiteral("Alias \"%1\" has no CONNINFO").arg(name));
}

QString TSession::ConfigFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset, otherwise the file's place would depend on
    // the folder the program was started in.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/ferlax/engine.ini");
}

// Changes the file only; the aliases of the running session stay as they are. The whole section is
// erased and written anew, so a TYPE or CONNINFO left from a server alias of that name cannot
// survive beside the new PATH.
void TSession::SavePersistentAlias(const QString& name, const QString& path) {
    CheckAliasName(name);
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        throw EDatabaseError(QStringLiteral("Invalid alias path \"%1\"").arg(path));
    std::optional<TIniFile> config;
    QString error;
    // An unreadable file stops the save here. Going on would replace it with one that holds
    // nothing but this alias.
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    config->EraseSection(name); // also a section spelled in another case
    config->TrimEnd();
    config->WriteString(name, QStringLiteral("PATH"), path);
    SaveConfig(*config);
}

void TSession::SavePersistentServerAlias(const QString& name, const QString& connInfo) {
    CheckAliasName(name);
    // The check comes before the file is loaded, so a refused string leaves the configuration
    // untouched.
    if (const QString fault = Server::ConnInfoFault(connInfo); !fault.isEmpty())
        throw EDatabaseError(fault);
    std::optional<TIniFile> config;
    QString error;
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    config->EraseSection(name);
    config->TrimEnd();
    // TYPE is what makes IsServerDriver recognise the section when Start loads it; no PATH is
    // written.
    config->WriteString(name, QStringLiteral("TYPE"), QStringLiteral("POSTGRESQL"));
    config->WriteString(name, QStringLiteral("CONNINFO"), connInfo.trimmed());
    SaveConfig(*config);
}

bool TSession::RemovePersistentAlias(const QString& name) {
    std::optional<TIniFile> config;
    QString error;
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    // When there is no such section the file is not rewritten, and false tells the caller that
    // nothing was removed.
    if (!config->EraseSection(name))
        return false;
    SaveConfig(*config);
    return true;
}

// Reads the file afresh and leaves out aliases added for this run. The keys keep the spelling of
// the file, so a lookup in the result is case-sensitive, unlike IsAlias.
QHash<QString, QString> TSession::PersistentAliases() {
    std::optional<TIniFile> config;
    QString error;
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    QHash<QString, QString> out;
    for (const QString& name : AliasSections(*config)) {
        if (IsServerDriver(config->ReadString(name, QStringLiteral("TYPE"), QString())))
            out.insert(name, QStringLiteral("postgresql:") +
                                 Server::ShownConnInfo(config->ReadString(
                                     name, QStringLiteral("CONNINFO"), QString())));
        else
            out.insert(name, config->ReadString(name, QStringLiteral("PATH"), QString()));
    }
    return out;
}

// The hook goes too, so writes after a reset run none until SetBeforeFirstWrite is called again.
// The busy timeout keeps its value.
void TSession::Reset() {
    FAliases.clear();
    FStarted = false;
    FBeforeFirstWrite = nullptr;
    FFirstWrite.reset();
}
