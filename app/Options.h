// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog fmOptions: the six interface settings of the main window.
#include "platform/Platform.h"
#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

// The options of the window, section "Options" of the settings file.
struct TMainOptions {
    bool ShowResources = false; // the free-resources gauge (95/98 family only)
    bool SoundUse = false;      // the gauge's alarm sounds
    qint32 Sound = 0;           // which alarm; 0..2, anything else plays the first
    bool AutoExpandTree = false;
    bool ShowIcon = false; // the list shows each document's own icon
    bool ConfirmExit = false;
    int BinKeepDays = 30; // the bin's entries go at the start after this many days (0: kept)
};

// Runs the options dialog over parent, showing these options; the options it took on OK, none
// when it was cancelled.
std::optional<TMainOptions> AskOptions(const TMainOptions& shown, const TPlatformServices& platform,
                                       QWidget* parent);

class TfmOptions : public QDialog {
    Q_OBJECT
public:
    // family, sound and messages are the main window's platform services.
    explicit TfmOptions(const TPlatformServices& platform, QWidget* parent = nullptr);

    // the controls (their objectNames: NameControls)
    QGroupBox* FInterfaceBox = nullptr; // " Интерфейс "
    QLabel* FShowResourcesPicture = nullptr;
    QCheckBox* FShowResourcesCheck = nullptr;
    QLabel* FUseSoundPicture = nullptr;
    QCheckBox* FUseSoundCheck = nullptr;
    QComboBox* FSoundChoice = nullptr; // which alarm
    QToolButton* FPlaySoundButton = nullptr;
    QLabel* FAutoExpandTreePicture = nullptr;
    QCheckBox* FAutoExpandTreeCheck = nullptr;
    QLabel* FShowIconPicture = nullptr;
    QCheckBox* FShowIconCheck = nullptr;
    QLabel* FConfirmExitPicture = nullptr;
    QCheckBox* FConfirmExitCheck = nullptr;
    QLabel* FMakerCaption = nullptr; // " Тривелан " over the rule
    QFrame* FMakerRule = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;

    // The gauge's option is offered on the 95/98/ME family only.
    void EnableGaugeOption();
    // The alarm's controls follow the gauge's check box.
    void EnableSoundOptions();
    // Plays the chosen alarm; a sound that cannot play is said.
    void PlaySound();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPlatformServices FPlatform;
    bool FCentred = false;

    void CreateControls();
    void NameControls();
};
