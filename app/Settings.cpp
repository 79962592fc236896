// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: section "Options" of the settings file.
#include "app/Main.h"
#include "catalog/files/IniFile.h"
#include "catalog/history/Bin.h"
#include "controls/ListView.h"
#include <QDir>
#include <cstdio>

namespace {
const QString OptionsSection = QStringLiteral("Options");
} // namespace

QString TfmMain::SettingsFileName() const {
    return FAppDir + QStringLiteral("/Ferlax.ini");
}

TMainOptions TfmMain::Options() const {
    TMainOptions options;
    options.ShowResources = FShowResources;
    options.SoundUse = FSoundUse;
    options.Sound = FSound;
    options.AutoExpandTree = FAutoExpandTree;
    options.ShowIcon = FShowIcon;
    options.ConfirmExit = FConfirmExit;
    options.BinKeepDays = FBinKeepDays;
    return options;
}

void TfmMain::ReadSettings() {
    const TIniFile ini(SettingsFileName());
    FShowResources = ini.ReadBool(OptionsSection, QStringLiteral("ShowResources"), true);
    FSoundUse = ini.ReadBool(OptionsSection, QStringLiteral("SoundUse"), true);
    FSound = ini.ReadInteger(OptionsSection, QStringLiteral("Sound"), 0);
    FAutoExpandTree = ini.ReadBool(OptionsSection, QStringLiteral("AutoExpandTree"), false);
    FShowIcon = ini.ReadBool(OptionsSection, QStringLiteral("ShowIcon"), true);
    FConfirmExit = ini.ReadBool(OptionsSection, QStringLiteral("ConfirmExit"), true);
    FBinKeepDays =
        ini.ReadInteger(OptionsSection, QStringLiteral("BinKeepDays"), Bin::DefaultKeepDays);
    FShortcutList->Tag = ini.ReadInteger(OptionsSection, QStringLiteral("ListState"), 0);
}

void TfmMain::WriteSettings() {
    // The close goes on whatever happens here: a file that cannot be written is reported once,
    // in the error report as a failed save of the placement is, and the settings of this run
    // are lost, as the user is told. A close that asks nothing (the
    // session ends, a termination signal) tells it on stderr: a box would hold up the end with
    // nobody there to answer it.
    try {
        TIniFile ini(SettingsFileName());
        ini.WriteBool(OptionsSection, QStringLiteral("ShowResources"), FShowResources);
        ini.WriteBool(OptionsSection, QStringLiteral("SoundUse"), FSoundUse);
        ini.WriteInteger(OptionsSection, QStringLiteral("Sound"), FSound);
        ini.WriteBool(OptionsSection, QStringLiteral("AutoExpandTree"), FAutoExpandTree);
        ini.WriteBool(OptionsSection, QStringLiteral("ShowIcon"), FShowIcon);
        ini.WriteBool(OptionsSection, QStringLiteral("ConfirmExit"), FConfirmExit);
        // the bin's key is written once it is set: a file of today's keys keeps their layout
        if (FBinKeepDays != Bin::DefaultKeepDays ||
            ini.ValueExists(OptionsSection, QStringLiteral("BinKeepDays")))
            ini.WriteInteger(OptionsSection, QStringLiteral("BinKeepDays"), FBinKeepDays);
        ini.WriteInteger(OptionsSection, QStringLiteral("ListState"), FShortcutList->Tag);
        ini.UpdateFile();
    } catch (const EPlatformError& e) {
        const QString text = QStringLiteral("Не удалось сохранить настройки в файл \"%1\".")
                                 .arg(QDir::toNativeSeparators(SettingsFileName()));
        if (FClosing)
            std::fprintf(stderr, "ferlax: %s\n", e.Message().toLocal8Bit().constData());
        else
            ShowErrorReport(text);
    }
}
