// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/Docs.h"
#include "controls/DialogParts.h"

#include "controls/DBControls.h"
#include "core/Catalogue.h"
#include "shortcuts/FilenameEdit.h"
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfmDocs::TfmDocs(const TShortcutFields& bound, QWidget* parent) : QDialog(parent) {
    InitFixedDialog(this, QStringLiteral("fmDocs"), QStringLiteral("Ярлык"));

    lblCaption = new QLabel(QStringLiteral("&Наименование ярлыка"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    edName = new TDBEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(30);
    edName->setMinimumWidth(451);
    lblCaption->setBuddy(edName);

    Label2 = new QLabel(QStringLiteral("&Путь до файла"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    FilenameEdit = new TFilenameEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    Label2->setBuddy(FilenameEdit->Edit()); // the field itself: the holder takes no focus
    // the label is not beside the field in the widget tree: a screen reader is told its name
    FilenameEdit->Edit()->setAccessibleName(QStringLiteral("Путь до файла"));

    Label3 = new QLabel(QStringLiteral("П&римечания"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    meNotes = new TDBMemo(this);
    meNotes->setObjectName(QStringLiteral("meNotes"));
    meNotes->setTabChangesFocus(true);
    meNotes->setMinimumHeight(34);
    meNotes->setFixedHeight(qMax(34, meNotes->fontMetrics().lineSpacing() * 2 + 12));
    Label3->setBuddy(meNotes);

    const TMakerRule rule = CreateMakerRule(this);
    QWidget* footer = rule.Widget;
    Bevel1 = rule.Bevel;
    Label1 = rule.Label;

    BtnOK = CreateOkButton(this, QStringLiteral("BtnOK"), QStringLiteral("OK"));
    BtnOK->setEnabled(false);
    BtnCancel = CreateCancelButton(this, QStringLiteral("BtnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(7);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(10, 4, 3, 0);
    fields->setSpacing(2);
    fields->addWidget(lblCaption);
    fields->addWidget(edName);
    fields->addSpacing(3);
    fields->addWidget(Label2);
    fields->addWidget(FilenameEdit);
    fields->addSpacing(3);
    fields->addWidget(Label3);
    fields->addWidget(meNotes);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 3);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addWidget(footer);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 3, 0);
    buttonRow->addLayout(buttons);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, edName);
    setTabOrder(edName, meNotes);
    setTabOrder(meNotes, FilenameEdit);

    edName->SetDataSource(bound.Name.Source, bound.Name.Field);
    meNotes->SetDataSource(bound.Notes.Source, bound.Notes.Field);

    // A file dragged from the file manager would be pasted as its URI.
    edName->installEventFilter(this);
    meNotes->viewport()->installEventFilter(this);

    connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(edName); });
    connect(FilenameEdit, &TFilenameEdit::OnChange, this, &TfmDocs::edNameChange);
    connect(FilenameEdit, &TFilenameEdit::OnAfterDialog, this, &TfmDocs::FilenameEditAfterDialog);
}

TfmDocs::~TfmDocs() = default;

bool TfmDocs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edName || watched == meNotes->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() && drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmDocs::edNameChange(QObject*) {
    const QString fileName = FilenameEdit->FileName();
    const bool exists = !fileName.isEmpty() && QFileInfo::exists(fileName);
    BtnOK->setEnabled(!TrimControls(edName->text()).isEmpty() && exists);
}

void TfmDocs::FilenameEditAfterDialog(QObject*, QString& Name, bool&) {
    if (TrimControls(edName->text()).isEmpty())
        edName->setText(Name.mid(Name.lastIndexOf(QLatin1Char('/')) + 1));
}

void TfmDocs::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    edName->setFocus();
    edNameChange(this);
}

void TfmDocs::done(int result) {
    if (result == QDialog::Accepted && BeforeAccept && !BeforeAccept())
        return;
    QDialog::done(result);
}
