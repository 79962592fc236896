// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog fmOptions: the six interface settings of the main window.
#include "platform/Platform.h"
#include <QDialog>
#include <QKeySequence>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TQuickOpenOptionsBox;

// The options of the window, section "Options" of the settings file.
struct TMainOptions {
    bool ShowResources = false; // the free-resources gauge (95/98 family only)
    bool SoundUse = false;      // the gauge's alarm sounds
    qint32 Sound = 0;           // which alarm; 0..2, anything else plays the first
    bool AutoExpandTree = false;
    bool ShowIcon = false; // the list shows each document's own icon
    bool ConfirmExit = false;
    // The desktop-wide key of the quick-open box ("Ctrl+Alt+Space"); empty: none.
    QKeySequence QuickOpenKey;
    // What became of it (a line for the dialog), empty while unknown.
    QString QuickOpenKeyState;
};

// Runs the options dialog over parent, showing these options; the options it took on OK, none
// when it was cancelled.
std::optional<TMainOptions> AskOptions(const TMainOptions& shown, const TPlatformServices& platform,
                                       QWidget* parent);

class TfmOptions : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate. family, sound and messages are the main window's platform services.
    explicit TfmOptions(const TPlatformServices& platform, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Image2 = nullptr;
    QCheckBox* cbShowResources = nullptr;
    QLabel* Image3 = nullptr;
    QCheckBox* cbUseSound = nullptr;
    QComboBox* cbSound = nullptr;
    QToolButton* sbPlaySound = nullptr;
    QLabel* Image1 = nullptr;
    QCheckBox* cbAutoExpandTree = nullptr;
    QLabel* Image5 = nullptr;
    QCheckBox* cbShowIcon = nullptr;
    QLabel* Image4 = nullptr;
    QCheckBox* cbConfirmExit = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
    TQuickOpenOptionsBox* gbQuickOpen = nullptr; // below the interface's group box

    void FormCreate(QObject* Sender);
    void cbShowResourcesClick(QObject* Sender);
    void sbPlaySoundClick(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPlatformServices FPlatform;
    bool FCentred = false;

    void CreateControls();
};
