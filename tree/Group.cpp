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

TfmGroup::TfmGroup(const TGroupFields& bound, QWidget* parent) : QDialog(parent) {
    InitFixedDialog(this, QStringLiteral("fmGroup"), QStringLiteral("Узел"));

    lblCaption = new QLabel(QStringLiteral("&Наименование узла"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    edName = new TDBEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(30);
    edName->setMinimumWidth(277);
    lblCaption->setBuddy(edName);

    const TMakerRule rule = CreateMakerRule(this);
    QWidget* footer = rule.Widget;
    Bevel1 = rule.Bevel;
    Label1 = rule.Label;

    BtnOK = CreateOkButton(this, QStringLiteral("BtnOK"), QStringLiteral("OK"));
    BtnOK->setEnabled(false);
    BtnCancel = CreateCancelButton(this, QStringLiteral("BtnCancel"));

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(10, 10, 4, 0);
    fields->setSpacing(2);
    fields->addWidget(lblCaption);
    fields->addWidget(edName);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 4, 0);
    buttons->setSpacing(7);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 9);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addWidget(footer);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edName, BtnOK);
    setTabOrder(BtnOK, BtnCancel);

    edName->SetDataSource(bound.Name.Source, bound.Name.Field);

    connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(edName); });
}

TfmGroup::~TfmGroup() = default;

QString TfmGroup::TrimmedName() const {
    return TrimControls(edName->text());
}

void TfmGroup::edNameChange(QObject*) {
    BtnOK->setEnabled(!TrimmedName().isEmpty());
}

void TfmGroup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    edName->setFocus();
    edNameChange(this);
}

void TfmGroup::done(int result) {
    if (result == QDialog::Accepted && BeforeAccept && !BeforeAccept())
        return;
    QDialog::done(result);
}
