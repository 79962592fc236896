// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/Group.h"
#include "controls/DialogParts.h"

#include "controls/DBControls.h"
#include "core/Catalogue.h"
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the dialog that edits a group's name and enables OK only while something is left of the
// name after trimming. The constructor makes the controls, lays them out and then binds the edit
// to the caller's data field, after which text changes run EnableOk. showEvent runs it again at
// each showing. Storing or cancelling the row is left to the code that runs the dialog.
TfmGroup::TfmGroup(const TGroupFields& bound, QWidget* parent) : QDialog(parent) {
    InitFixedDialog(this, QStringLiteral("fmGroup"), QStringLiteral("Узел"));

    FNameCaption = new QLabel(QStringLiteral("&Наименование узла"), this);
    FNameEdit = new TDBEdit(this);
    FNameEdit->setMaxLength(30);
    FNameEdit->setMinimumWidth(277);
    FNameCaption->setBuddy(FNameEdit);

    const TMakerRule rule = CreateMakerRule(this);
    QWidget* footer = rule.Widget;
    FMakerRule = rule.Bevel;
    FMakerCaption = rule.Label;

    FOkButton = CreateOkButton(this, QString(), QStringLiteral("OK"));
    FOkButton->setEnabled(false);
    FCancelButton = CreateCancelButton(this, QString());

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(10, 10, 4, 0);
    fields->setSpacing(2);
    fields->addWidget(FNameCaption);
    fields->addWidget(FNameEdit);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 4, 0);
    buttons->setSpacing(7);
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 9);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addWidget(footer);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(FNameEdit, FOkButton);
    setTabOrder(FOkButton, FCancelButton);

    FNameEdit->SetDataSource(bound.Name.Source, bound.Name.Field);

    // Connected after the binding, so text put in by the binding itself does not reach EnableOk.
    connect(FNameEdit, &QLineEdit::textChanged, this, &TfmGroup::EnableOk);
    // Must follow the creation of the controls: it dereferences their pointers, which are null
    // until then.
    NameControls();
}

// Each control's objectName, which tests and scripts find it by.
void TfmGroup::NameControls() {
    const struct {
        QObject* Member;
        const char* ObjectName;
    } controls[] = {
        {FNameCaption, "lblCaption"}, {FNameEdit, "edName"}, {FMakerRule, "Bevel1"},
        {FMakerCaption, "Label1"},    {FOkButton, "BtnOK"},  {FCancelButton, "BtnCancel"},
    };
    for (const auto& control : controls)
        control.Member->setObjectName(QString::fromLatin1(control.ObjectName));
}

TfmGroup::~TfmGroup() = default;

QString TfmGroup::TrimmedName() const {
    return TrimControls(FNameEdit->text());
}

// A name of three blanks trims to nothing and disables OK; " A " enables it.
void TfmGroup::EnableOk() {
    FOkButton->setEnabled(!TrimmedName().isEmpty());
}

void TfmGroup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    FNameEdit->setFocus();
    // A group being renamed may already have a valid name; without this call OK would stay
    // disabled, as the constructor left it, until the text changed.
    EnableOk();
}
