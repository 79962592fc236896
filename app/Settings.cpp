// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: section "Options" of the settings file.
#include "app/Main.h"
#include "catalog/IniFile.h"
#include "controls/ListView.h"
#include <QDir>
#include <cstdio>

namespace {
const QString Options = QStringLiteral("Options");
} // namespace

QString TfmMain::SettingsFileName() const {
    return FAppDir + QStringLiteral("/Ferlax.ini");
}

void TfmMain::ReadSettings() {
    const TIniFile ini(SettingsFileName());
    FShowResources = ini.ReadBool(Options, QStringLiteral("ShowResources"), true);
    FSoundUse = ini.ReadBool(Options, QStringLiteral("SoundUse"), true);
    FSound = ini.ReadInteger(Options, QStringLiteral("Sound"), 0);
    FAutoExpandTree = ini.ReadBool(Options, QStringLiteral("AutoExpandTree"), false);
    FShowIcon = ini.ReadBool(Options, QStringLiteral("ShowIcon"), true);
    FConfirmExit = ini.ReadBool(Options, QStringLiteral("ConfirmExit"), true);
    ListView->Tag = ini.ReadInteger(Options, QStringLiteral("ListState"), 0);
}

void TfmMain::WriteSettings() {
    // The close goes on whatever happens here: a file that cannot be written is reported once
    // and the settings of this run are lost, as the user is told. A close that asks nothing (the
    // session ends, a termination signal) tells it on stderr: a box would hold up the end with
    // nobody there to answer it.
    try {
        TIniFile ini(SettingsFileName());
        ini.WriteBool(Options, QStringLiteral("ShowResources"), FShowResources);
        ini.WriteBool(Options, QStringLiteral("SoundUse"), FSoundUse);
        ini.WriteInteger(Options, QStringLiteral("Sound"), FSound);
        ini.WriteBool(Options, QStringLiteral("AutoExpandTree"), FAutoExpandTree);
        ini.WriteBool(Options, QStringLiteral("ShowIcon"), FShowIcon);
        ini.WriteBool(Options, QStringLiteral("ConfirmExit"), FConfirmExit);
        ini.WriteInteger(Options, QStringLiteral("ListState"), ListView->Tag);
        ini.UpdateFile();
    } catch (const EPlatformError& e) {
        const QString text = QStringLiteral("Не удалось сохранить настройки в файл \"%1\".")
                                 .arg(QDir::toNativeSeparators(SettingsFileName()));
        if (FClosing)
            std::fprintf(stderr, "ferlax: %s\n", e.Message().toLocal8Bit().constData());
        else if (FPlatform.Messages)
            FPlatform.Messages->Error(text);
    }
}
