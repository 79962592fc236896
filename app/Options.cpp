// SPDX-License-Identifier: GPL-3.0-or-later
// TfmOptions, the options dialog, AskOptions, which runs it, and the window's taking of the
// options it returns.
#include "app/Options.h"
#include "app/Main.h"
#include "controls/DialogParts.h"
#include "controls/ToolTip.h"
#include "monitor/ResourceController.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label is fixed at the size asked of the icon, so a picture that fails to load still keeps
// its 16 by 16 place and the boxes of the rows stay in line.
QLabel* Picture(QWidget* parent, const QString& file) {
    auto* label = new QLabel(parent);
    label->setPixmap(QIcon(file).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

// The minimum height keeps a check box one pixel taller than the 16 pixel picture beside it.
QCheckBox* Check(QWidget* parent, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setMinimumHeight(17);
    return box;
}

// A picture and its check box, the box 25 pixels right of the picture's left edge.
QHBoxLayout* Row(int indent, QLabel* picture, QWidget* box) {
    // The row has no parent yet; it gets its owner when the caller adds it to the layout of the
    // group box. The indent moves picture and box together.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(indent, 0, 0, 0);
    // The fixed picture width of 16 plus this 9 makes the 25 pixels between the left edges.
    row->setSpacing(9);
    // the picture says what its box says
    if (auto* check = qobject_cast<QCheckBox*>(box))
        picture->setAccessibleName(check->text());
    row->addWidget(picture);
    row->addWidget(box);
    return row;
}

} // namespace

// The order matters: NameControls and EnableGaugeOption both use the pointers that CreateControls
// fills. The option values are not set here; AskOptions puts them in afterwards.
TfmOptions::TfmOptions(const TPlatformServices& platform, QWidget* parent)
    : QDialog(parent), FPlatform(platform) {
    InitFixedDialog(this, QStringLiteral("fmOptions"), QStringLiteral("Параметры"));
    CreateControls();
    NameControls();
    EnableGaugeOption();
}

void TfmOptions::CreateControls() {
    FInterfaceBox = new QGroupBox(QStringLiteral(" Интерфейс "), this);
    FInterfaceBox->setMinimumSize(345, 146);

    FShowResourcesPicture = Picture(FInterfaceBox, QStringLiteral(":/pictures/opt-resources.svg"));
    FShowResourcesCheck =
        Check(FInterfaceBox, QStringLiteral("Показывать индикатор ресурсов (Win 95/98/ME)"));
    FUseSoundPicture = Picture(FInterfaceBox, QStringLiteral(":/pictures/opt-sound.svg"));
    FUseSoundCheck = Check(FInterfaceBox, QStringLiteral("Звуковое оповещение"));
    // The sound controls start disabled to agree with the unchecked box above them. The toggled
    // signal comes only on a change, so a box that is left unchecked would never run
    // EnableSoundOptions to grey them.
    FUseSoundCheck->setEnabled(false);
    FSoundChoice = new QComboBox(FInterfaceBox);
    FSoundChoice->setEditable(false);
    // The position in this list is the value stored as the Sound option, and PlaySound builds the
    // sound's name from it. Another entry also needs the limit of 2 raised in PlaySound and in
    // AskOptions.
    FSoundChoice->addItems(
        {QStringLiteral("Сигнал 1"), QStringLiteral("Сигнал 2"), QStringLiteral("Сигнал 3")});
    FSoundChoice->setMinimumWidth(96);
    FSoundChoice->setEnabled(false);
    FSoundChoice->setAccessibleName(QStringLiteral("Сигнал оповещения"));
    FSoundChoice->setAccessibleDescription(QStringLiteral("Звук при нехватке ресурсов"));
    FPlaySoundButton = new QToolButton(FInterfaceBox);
    // the disabled state shows the icon's own greyed image
    FPlaySoundButton->setIcon(QIcon(QStringLiteral(":/pictures/play.svg")));
    FPlaySoundButton->setIconSize(QSize(16, 16));
    FPlaySoundButton->setAutoRaise(true);
    FPlaySoundButton->setFocusPolicy(Qt::NoFocus);
    // the button takes no focus; its key plays the chosen sound from anywhere in the dialog
    // while the button is enabled, and the focus stays where it is
    FPlaySoundButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FPlaySoundButton->setToolTip(PlainToolTip(QStringLiteral("Прослушать сигнал [Ctrl + P]")));
    FPlaySoundButton->setAccessibleName(QStringLiteral("Прослушать сигнал"));
    FPlaySoundButton->setAccessibleDescription(
        QStringLiteral("Проигрывает выбранный сигнал [Ctrl + P]"));
    FPlaySoundButton->setFixedSize(25, 25);
    FPlaySoundButton->setEnabled(false);
    FAutoExpandTreePicture = Picture(FInterfaceBox, QStringLiteral(":/pictures/opt-tree.svg"));
    FAutoExpandTreeCheck = Check(FInterfaceBox, QStringLiteral("Автоматиески раскрывать дерево"));
    FShowIconPicture = Picture(FInterfaceBox, QStringLiteral(":/pictures/opt-document.svg"));
    FShowIconCheck = Check(FInterfaceBox, QStringLiteral("Показывать значки (иконки)"));
    FConfirmExitPicture = Picture(FInterfaceBox, QStringLiteral(":/pictures/opt-exit.svg"));
    FConfirmExitCheck = Check(FInterfaceBox, QStringLiteral("Подтверждать выход"));

    auto* group = new QVBoxLayout(FInterfaceBox);
    group->setContentsMargins(5, 8, 8, 6);
    group->setSpacing(5);
    group->addLayout(Row(0, FShowResourcesPicture, FShowResourcesCheck));
    // This row is indented by 40 under the gauge's check box, on which its controls depend. The
    // stretch pushes the choice and the play button to the right edge.
    QHBoxLayout* sound = Row(40, FUseSoundPicture, FUseSoundCheck);
    sound->addStretch();
    sound->addWidget(FSoundChoice);
    sound->addSpacing(1);
    sound->addWidget(FPlaySoundButton);
    group->addLayout(sound);
    group->addLayout(Row(0, FAutoExpandTreePicture, FAutoExpandTreeCheck));
    group->addLayout(Row(0, FShowIconPicture, FShowIconCheck));
    group->addLayout(Row(0, FConfirmExitPicture, FConfirmExitCheck));

    // the greyed label lies over the left end of the sunken line and interrupts it
    const TMakerRule rule = CreateMakerRule(this);
    QWidget* strip = rule.Widget;
    // 356 is the group box's minimum of 345 plus the side margins of 5 and 6 in its row, so the
    // line spans the whole width of the form.
    strip->setMinimumWidth(356);
    FMakerRule = rule.Bevel;
    FMakerCaption = rule.Label;

    FOkButton = CreateOkButton(this, QString(), QStringLiteral("ОК"));
    FCancelButton = CreateCancelButton(this, QString());

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 5, 0);
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 5, 0, 4);
    form->setSpacing(4);
    auto* boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(5, 0, 6, 0);
    boxRow->addWidget(FInterfaceBox);
    form->addLayout(boxRow);
    form->addWidget(strip);
    form->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by the user. The layout
    // is worked out again when rows are added, so the box inserted further down still gets its
    // room.
    form->setSizeConstraint(QLayout::SetFixedSize);

    // Connected before AskOptions sets the values, so checking the box there enables the sound
    // controls as a click would.
    connect(FShowResourcesCheck, &QCheckBox::toggled, this, &TfmOptions::EnableSoundOptions);
    connect(FPlaySoundButton, &QToolButton::clicked, this, &TfmOptions::PlaySound);

    // the order of the table: the group box's rows first, then the two buttons
    setTabOrder(FShowResourcesCheck, FUseSoundCheck);
    setTabOrder(FUseSoundCheck, FSoundChoice);
    setTabOrder(FSoundChoice, FAutoExpandTreeCheck);
    setTabOrder(FAutoExpandTreeCheck, FShowIconCheck);
    setTabOrder(FShowIconCheck, FConfirmExitCheck);
    setTabOrder(FConfirmExitCheck, FOkButton);
    setTabOrder(FOkButton, FCancelButton);

    // " Каталог ": how long the bin keeps what was deleted, below the interface's box
    auto* catalogue = new QGroupBox(QStringLiteral(" Каталог "), this);
    catalogue->setObjectName(QStringLiteral("gbCatalogue"));
    auto* keepLabel = new QLabel(QStringLiteral("Хранить удалённое в корзине, дней:"), catalogue);
    auto* keepDays = new QSpinBox(catalogue);
    // AskOptions finds the spin box by this name, as no member points to it, and uses the result
    // directly. The two strings must stay the same.
    keepDays->setObjectName(QStringLiteral("seBinKeepDays"));
    // The spin box clamps what it is given to this range: -1 becomes 0 and 5000 becomes 3650.
    keepDays->setRange(0, 3650);
    // Qt shows this text in place of the number at the minimum, here 0; value() still returns 0.
    keepDays->setSpecialValueText(QStringLiteral("всегда"));
    keepDays->setToolTip(PlainToolTip(QStringLiteral(
        "Записи корзины старше этого срока удаляются при запуске; 0 — хранить всегда")));
    keepLabel->setBuddy(keepDays);
    auto* keepRow = new QHBoxLayout(catalogue);
    keepRow->setContentsMargins(5, 8, 8, 6);
    keepRow->addWidget(keepLabel);
    keepRow->addStretch();
    keepRow->addWidget(keepDays);
    auto* catalogueRow = new QHBoxLayout;
    catalogueRow->setContentsMargins(5, 0, 6, 0);
    catalogueRow->addWidget(catalogue);
    // The form holds the interface row at 0, the strip at 1 and the buttons at 2. Inserting at the
    // strip's index puts this row at 1 and moves the other two down.
    form->insertLayout(form->indexOf(strip), catalogueRow);
    // These two calls put the spin box between the last check box and OK, a link already made
    // above; Cancel still follows OK.
    setTabOrder(FConfirmExitCheck, keepDays);
    setTabOrder(keepDays, FOkButton);
}

// Each control's objectName, which tests and scripts find it by.
void TfmOptions::NameControls() {
    // The table copies the pointers as they are now, so each control must exist before it is
    // built. QObject is the base that labels, boxes and buttons share, and setObjectName needs no
    // more.
    const struct {
        QObject* Member;
        const char* ObjectName;
    } controls[] = {
        {FInterfaceBox, "GroupBox1"},
        {FShowResourcesPicture, "Image2"},
        {FShowResourcesCheck, "cbShowResources"},
        {FUseSoundPicture, "Image3"},
        {FUseSoundCheck, "cbUseSound"},
        {FSoundChoice, "cbSound"},
        {FPlaySoundButton, "sbPlaySound"},
        {FAutoExpandTreePicture, "Image1"},
        {FAutoExpandTreeCheck, "cbAutoExpandTree"},
        {FShowIconPicture, "Image5"},
        {FShowIconCheck, "cbShowIcon"},
        {FConfirmExitPicture, "Image4"},
        {FConfirmExitCheck, "cbConfirmExit"},
        {FMakerRule, "Bevel1"},
        {FMakerCaption, "Label1"},
        {FOkButton, "bbOK"},
        {FCancelButton, "bbCancel"},
    };
    for (const auto& control : controls)
        control.Member->setObjectName(QString::fromLatin1(control.ObjectName));
}

// Without a Family service the box is disabled too. The user then cannot check it, so the sound
// controls that follow it stay disabled as well.
void TfmOptions::EnableGaugeOption() {
    // the gauge exists on the 95/98/ME family only
    FShowResourcesCheck->setEnabled(FPlatform.Family && FPlatform.Family->IsWin9x());
}

// Disabling leaves the values alone, so AskOptions still returns the sound settings when the gauge
// is off. The choice and the play button follow the gauge's box, not the sound check box, so a
// sound can be tried before it is turned on.
void TfmOptions::EnableSoundOptions() {
    const bool on = FShowResourcesCheck->isChecked();
    FUseSoundCheck->setEnabled(on);
    FSoundChoice->setEnabled(on);
    FPlaySoundButton->setEnabled(on);
}

// An index of 0 plays ALARM1 and 2 plays ALARM3; -1, which the combo box gives when nothing is
// selected, plays nothing.
void TfmOptions::PlaySound() {
    const int index = FSoundChoice->currentIndex();
    if (index < 0 || index > 2)
        return;
    // A missing Sound service, a false result and an exception all leave this false and end in the
    // same message. The exception is caught here because Qt does not support one leaving a slot
    // through its event loop.
    bool started = false;
    try {
        started =
            FPlatform.Sound && FPlatform.Sound->Play(QStringLiteral("ALARM%1").arg(index + 1));
    } catch (const std::exception&) {
        started = false;
    }
    if (!started && FPlatform.Messages)
        FPlatform.Messages->Error(QStringLiteral("Не могу воспроизвести звук"));
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// Centring only on the program's first show leaves the dialog where the user has since moved it.
void TfmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FCentred || event->spontaneous())
        return;
    FCentred = true;
    CentreOnScreen(this, true);
}

// Runs the dialog modally and returns a full set of options on OK, or nullopt when it is cancelled
// or closed, so the caller can tell a refusal from unchanged options. Nothing is applied here.
std::optional<TMainOptions> AskOptions(const TMainOptions& shown, const TPlatformServices& platform,
                                       QWidget* parent) {
    // Outside that family the gauge's box is shown unchecked whatever the option holds, so OK then
    // returns ShowResources as false.
    const bool win9x = platform.Family && platform.Family->IsWin9x();
    // The dialog shows the options as they are now.
    TfmOptions dialog(platform, parent);
    dialog.FShowResourcesCheck->setChecked(shown.ShowResources && win9x);
    dialog.FUseSoundCheck->setChecked(shown.SoundUse);
    // compared as an unsigned number, so a negative value is out of range
    dialog.FSoundChoice->setCurrentIndex(quint32(shown.Sound) <= 2u ? shown.Sound : 0);
    dialog.FAutoExpandTreeCheck->setChecked(shown.AutoExpandTree);
    dialog.FShowIconCheck->setChecked(shown.ShowIcon);
    dialog.FConfirmExitCheck->setChecked(shown.ConfirmExit);
    auto* keepDays = dialog.findChild<QSpinBox*>(QStringLiteral("seBinKeepDays"));
    keepDays->setValue(shown.BinKeepDays);
    // Only OK takes the dialog's options.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Each field is filled from its control, not copied from the options shown. A new option needs
    // a line here, one above that shows it and one in ApplyOptions.
    TMainOptions options;
    options.ShowResources = dialog.FShowResourcesCheck->isChecked();
    options.SoundUse = dialog.FUseSoundCheck->isChecked();
    options.Sound = dialog.FSoundChoice->currentIndex();
    options.AutoExpandTree = dialog.FAutoExpandTreeCheck->isChecked();
    options.ShowIcon = dialog.FShowIconCheck->isChecked();
    options.ConfirmExit = dialog.FConfirmExitCheck->isChecked();
    options.BinKeepDays = keepDays->value();
    // the dialog goes with this scope, whatever its result
    return options;
}

// Stores the options in the window and refreshes only what shows them at once, the gauge and the
// document list. The others are just kept for later use; a new BinKeepDays removes nothing here.
void TfmMain::ApplyOptions(const TMainOptions& options) {
    // Kept before the member is overwritten, so the list is loaded again only when the icon
    // setting really changed. By then FShowIcon already holds the new value.
    const bool oldShowIcon = FShowIcon;
    FShowResources = options.ShowResources;
    if (FResources && FPlatform.Family && FPlatform.Family->IsWin9x())
        FResources->SetGaugeVisible(FShowResources);
    FSoundUse = options.SoundUse;
    FSound = options.Sound;
    FAutoExpandTree = options.AutoExpandTree;
    FShowIcon = options.ShowIcon;
    if (FShowIcon != oldShowIcon)
        LoadDocList();
    FConfirmExit = options.ConfirmExit;
    FBinKeepDays = options.BinKeepDays;
}
