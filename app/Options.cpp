// SPDX-License-Identifier: GPL-3.0-or-later
// TfmOptions, the options dialog, AskOptions, which runs it, and the window's taking of the
// options it returns.
#include "app/Options.h"
#include "app/Main.h"
#include "app/QuickOpenController.h"
#include "app/QuickOpenOptions.h"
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
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* Picture(QWidget* parent, const char* name, const QString& file) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(QIcon(file).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumHeight(17);
    return box;
}

// A picture and its check box, the box 25 pixels right of the picture's left edge.
QHBoxLayout* Row(int indent, QLabel* picture, QWidget* box) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(indent, 0, 0, 0);
    row->setSpacing(9);
    // the picture says what its box says
    if (auto* check = qobject_cast<QCheckBox*>(box))
        picture->setAccessibleName(check->text());
    row->addWidget(picture);
    row->addWidget(box);
    return row;
}

} // namespace

TfmOptions::TfmOptions(const TPlatformServices& platform, QWidget* parent)
    : QDialog(parent), FPlatform(platform) {
    InitFixedDialog(this, QStringLiteral("fmOptions"), QStringLiteral("Параметры"));
    CreateControls();
    FormCreate(this);
}

void TfmOptions::CreateControls() {
    GroupBox1 = new QGroupBox(QStringLiteral(" Интерфейс "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setMinimumSize(345, 146);

    Image2 = Picture(GroupBox1, "Image2", QStringLiteral(":/pictures/opt-resources.svg"));
    cbShowResources = Check(GroupBox1, "cbShowResources",
                            QStringLiteral("Показывать индикатор ресурсов (Win 95/98/ME)"));
    Image3 = Picture(GroupBox1, "Image3", QStringLiteral(":/pictures/opt-sound.svg"));
    cbUseSound = Check(GroupBox1, "cbUseSound", QStringLiteral("Звуковое оповещение"));
    cbUseSound->setEnabled(false);
    cbSound = new QComboBox(GroupBox1);
    cbSound->setObjectName(QStringLiteral("cbSound"));
    cbSound->setEditable(false);
    cbSound->addItems(
        {QStringLiteral("Сигнал 1"), QStringLiteral("Сигнал 2"), QStringLiteral("Сигнал 3")});
    cbSound->setMinimumWidth(96);
    cbSound->setEnabled(false);
    cbSound->setAccessibleName(QStringLiteral("Сигнал оповещения"));
    cbSound->setAccessibleDescription(QStringLiteral("Звук при нехватке ресурсов"));
    sbPlaySound = new QToolButton(GroupBox1);
    sbPlaySound->setObjectName(QStringLiteral("sbPlaySound"));
    // the disabled state shows the icon's own greyed image
    sbPlaySound->setIcon(QIcon(QStringLiteral(":/pictures/play.svg")));
    sbPlaySound->setIconSize(QSize(16, 16));
    sbPlaySound->setAutoRaise(true);
    sbPlaySound->setFocusPolicy(Qt::NoFocus);
    // the button takes no focus; its key plays the chosen sound from anywhere in the dialog
    // while the button is enabled, and the focus stays where it is
    sbPlaySound->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    sbPlaySound->setToolTip(PlainToolTip(QStringLiteral("Прослушать сигнал [Ctrl + P]")));
    sbPlaySound->setAccessibleName(QStringLiteral("Прослушать сигнал"));
    sbPlaySound->setAccessibleDescription(
        QStringLiteral("Проигрывает выбранный сигнал [Ctrl + P]"));
    sbPlaySound->setFixedSize(25, 25);
    sbPlaySound->setEnabled(false);
    Image1 = Picture(GroupBox1, "Image1", QStringLiteral(":/pictures/opt-tree.svg"));
    cbAutoExpandTree =
        Check(GroupBox1, "cbAutoExpandTree", QStringLiteral("Автоматиески раскрывать дерево"));
    Image5 = Picture(GroupBox1, "Image5", QStringLiteral(":/pictures/opt-document.svg"));
    cbShowIcon = Check(GroupBox1, "cbShowIcon", QStringLiteral("Показывать значки (иконки)"));
    Image4 = Picture(GroupBox1, "Image4", QStringLiteral(":/pictures/opt-exit.svg"));
    cbConfirmExit = Check(GroupBox1, "cbConfirmExit", QStringLiteral("Подтверждать выход"));

    auto* group = new QVBoxLayout(GroupBox1);
    group->setContentsMargins(5, 8, 8, 6);
    group->setSpacing(5);
    group->addLayout(Row(0, Image2, cbShowResources));
    QHBoxLayout* sound = Row(40, Image3, cbUseSound);
    sound->addStretch();
    sound->addWidget(cbSound);
    sound->addSpacing(1);
    sound->addWidget(sbPlaySound);
    group->addLayout(sound);
    group->addLayout(Row(0, Image1, cbAutoExpandTree));
    group->addLayout(Row(0, Image5, cbShowIcon));
    group->addLayout(Row(0, Image4, cbConfirmExit));

    // the greyed label lies over the left end of the sunken line and interrupts it
    const TMakerRule rule = CreateMakerRule(this);
    QWidget* strip = rule.Widget;
    strip->setMinimumWidth(356);
    Bevel1 = rule.Bevel;
    Label1 = rule.Label;

    bbOK = CreateOkButton(this, QStringLiteral("bbOK"), QStringLiteral("ОК"));
    bbCancel = CreateCancelButton(this, QStringLiteral("bbCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 5, 0);
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 5, 0, 4);
    form->setSpacing(4);
    auto* boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(5, 0, 6, 0);
    boxRow->addWidget(GroupBox1);
    form->addLayout(boxRow);
    gbQuickOpen = new TQuickOpenOptionsBox(this);
    auto* quickOpenRow = new QHBoxLayout;
    quickOpenRow->setContentsMargins(5, 0, 6, 0);
    quickOpenRow->addWidget(gbQuickOpen);
    form->addLayout(quickOpenRow);
    form->addWidget(strip);
    form->addLayout(buttons);
    form->setSizeConstraint(QLayout::SetFixedSize);

    connect(cbShowResources, &QCheckBox::toggled, this,
            [this] { cbShowResourcesClick(cbShowResources); });
    connect(sbPlaySound, &QToolButton::clicked, this, [this] { sbPlaySoundClick(sbPlaySound); });

    // the order of the table: the group box's rows first, then the two buttons
    setTabOrder(cbShowResources, cbUseSound);
    setTabOrder(cbUseSound, cbSound);
    setTabOrder(cbSound, cbAutoExpandTree);
    setTabOrder(cbAutoExpandTree, cbShowIcon);
    setTabOrder(cbShowIcon, cbConfirmExit);
    setTabOrder(cbConfirmExit, gbQuickOpen->cbQuickOpenKey);
    setTabOrder(gbQuickOpen->cbQuickOpenKey, gbQuickOpen->edQuickOpenKey);
    setTabOrder(gbQuickOpen->edQuickOpenKey, bbOK);
    setTabOrder(bbOK, bbCancel);
}

void TfmOptions::FormCreate(QObject*) {
    // the gauge exists on the 95/98/ME family only
    cbShowResources->setEnabled(FPlatform.Family && FPlatform.Family->IsWin9x());
}

void TfmOptions::cbShowResourcesClick(QObject*) {
    const bool on = cbShowResources->isChecked();
    cbUseSound->setEnabled(on);
    cbSound->setEnabled(on);
    sbPlaySound->setEnabled(on);
}

void TfmOptions::sbPlaySoundClick(QObject*) {
    const int index = cbSound->currentIndex();
    if (index < 0 || index > 2)
        return;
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

void TfmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FCentred || event->spontaneous())
        return;
    FCentred = true;
    CentreOnScreen(this, true);
}

std::optional<TMainOptions> AskOptions(const TMainOptions& shown, const TPlatformServices& platform,
                                       QWidget* parent) {
    const bool win9x = platform.Family && platform.Family->IsWin9x();
    // The dialog shows the options as they are now.
    TfmOptions dialog(platform, parent);
    dialog.cbShowResources->setChecked(shown.ShowResources && win9x);
    dialog.cbUseSound->setChecked(shown.SoundUse);
    // compared as an unsigned number, so a negative value is out of range
    dialog.cbSound->setCurrentIndex(quint32(shown.Sound) <= 2u ? shown.Sound : 0);
    dialog.cbAutoExpandTree->setChecked(shown.AutoExpandTree);
    dialog.cbShowIcon->setChecked(shown.ShowIcon);
    dialog.cbConfirmExit->setChecked(shown.ConfirmExit);
    dialog.gbQuickOpen->Show(shown.QuickOpenKey, shown.QuickOpenKeyState);
    // Only OK takes the dialog's options.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    TMainOptions options;
    options.ShowResources = dialog.cbShowResources->isChecked();
    options.SoundUse = dialog.cbUseSound->isChecked();
    options.Sound = dialog.cbSound->currentIndex();
    options.AutoExpandTree = dialog.cbAutoExpandTree->isChecked();
    options.ShowIcon = dialog.cbShowIcon->isChecked();
    options.ConfirmExit = dialog.cbConfirmExit->isChecked();
    options.QuickOpenKey = dialog.gbQuickOpen->Key();
    // the dialog goes with this scope, whatever its result
    return options;
}

void TfmMain::ApplyOptions(const TMainOptions& options) {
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
    if (FQuickOpen && options.QuickOpenKey != FQuickOpen->GlobalKey())
        FQuickOpen->SetGlobalKey(options.QuickOpenKey);
}
