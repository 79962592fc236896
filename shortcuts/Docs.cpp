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

// Builds the dialog that edits one shortcut and keeps its OK button in step with the fields. The
// name and the notes are bound to the data sources the caller passes in; the path has no binding
// here, so the caller has to carry it in and out. A change of the name or the path runs EnableOk,
// and a file picked in the path field's own dialog passes through FillNameFromFile, which may
// supply the name. An event filter keeps dragged files out of the name and the notes.
TfmDocs::TfmDocs(const TShortcutFields& bound, QWidget* parent) : QDialog(parent) {
    InitFixedDialog(this, QStringLiteral("fmDocs"), QStringLiteral("Ярлык"));

    FNameCaption = new QLabel(QStringLiteral("&Наименование ярлыка"), this);
    FNameEdit = new TDBEdit(this);
    // The limit also holds for text set by code: a longer file name put in by FillNameFromFile is
    // cut to its first 30 characters.
    FNameEdit->setMaxLength(30);
    FNameEdit->setMinimumWidth(451);
    FNameCaption->setBuddy(FNameEdit);

    FPathCaption = new QLabel(QStringLiteral("&Путь до файла"), this);
    FPathEdit = new TFilenameEdit(this);
    FPathCaption->setBuddy(FPathEdit->Edit()); // the field itself: the holder takes no focus
    // the label is not beside the field in the widget tree: a screen reader is told its name
    FPathEdit->Edit()->setAccessibleName(QStringLiteral("Путь до файла"));

    FNotesCaption = new QLabel(QStringLiteral("П&римечания"), this);
    FNotesEdit = new TDBMemo(this);
    FNotesEdit->setTabChangesFocus(true);
    FNotesEdit->setMinimumHeight(34);
    // Room for two lines of text plus 12 pixels, but never under 34: a line spacing of 15 gives
    // 42, one of 10 gives 32 and so 34.
    FNotesEdit->setFixedHeight(qMax(34, FNotesEdit->fontMetrics().lineSpacing() * 2 + 12));
    FNotesCaption->setBuddy(FNotesEdit);

    const TMakerRule rule = CreateMakerRule(this);
    QWidget* footer = rule.Widget;
    FMakerRule = rule.Bevel;
    FMakerCaption = rule.Label;

    FOkButton = CreateOkButton(this, QString(), QStringLiteral("OK"));
    FOkButton->setEnabled(false);
    FCancelButton = CreateCancelButton(this, QString());

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(7);
    buttons->addStretch(1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(10, 4, 3, 0);
    fields->setSpacing(2);
    fields->addWidget(FNameCaption);
    fields->addWidget(FNameEdit);
    fields->addSpacing(3);
    fields->addWidget(FPathCaption);
    fields->addWidget(FPathEdit);
    fields->addSpacing(3);
    fields->addWidget(FNotesCaption);
    fields->addWidget(FNotesEdit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 3);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addWidget(footer);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 0, 3, 0);
    buttonRow->addLayout(buttons);
    layout->addLayout(buttonRow);
    // The window is held at the layout's size hint, so the user cannot resize it and it follows
    // when a field's size changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each call puts its second widget right after its first, so the calls build one chain and
    // must stay in this order. Tab goes from the name to the notes and only then to the path,
    // although the path stands above the notes.
    setTabOrder(FOkButton, FCancelButton);
    setTabOrder(FCancelButton, FNameEdit);
    setTabOrder(FNameEdit, FNotesEdit);
    setTabOrder(FNotesEdit, FPathEdit);

    FNameEdit->SetDataSource(bound.Name.Source, bound.Name.Field);
    FNotesEdit->SetDataSource(bound.Notes.Source, bound.Notes.Field);

    // A file dragged from the file manager would be pasted as its URI.
    FNameEdit->installEventFilter(this);
    // A scrolling text field gets its drag events on the viewport; a filter on FNotesEdit itself
    // would not see them.
    FNotesEdit->viewport()->installEventFilter(this);

    // Connected after the binding, so text the binding has already put in does not reach EnableOk;
    // showEvent makes up for that.
    connect(FNameEdit, &QLineEdit::textChanged, this, &TfmDocs::EnableOk);
    connect(FPathEdit, &TFilenameEdit::OnChange, this, &TfmDocs::EnableOk);
    connect(FPathEdit, &TFilenameEdit::OnAfterDialog, this, &TfmDocs::FillNameFromFile);
    NameControls();
}

// Each control's objectName, which tests and scripts find it by.
void TfmDocs::NameControls() {
    const struct {
        QObject* Member;
        const char* ObjectName;
    } controls[] = {
        {FNameCaption, "lblCaption"}, {FNameEdit, "edName"},     {FPathCaption, "Label2"},
        {FPathEdit, "FilenameEdit"},  {FNotesCaption, "Label3"}, {FNotesEdit, "meNotes"},
        {FMakerRule, "Bevel1"},       {FMakerCaption, "Label1"}, {FOkButton, "BtnOK"},
        {FCancelButton, "BtnCancel"},
    };
    // Each member is dereferenced, so the constructor calls this only once all the controls exist.
    for (const auto& control : controls)
        control.Member->setObjectName(QString::fromLatin1(control.ObjectName));
}

TfmDocs::~TfmDocs() = default;

bool TfmDocs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FNameEdit || watched == FNotesEdit->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() && drop->mimeData()->hasUrls()) {
                // Returning true keeps the event from the field's own handler, which would take
                // the URI as text. Drags without URLs, such as selected text, go on to the field.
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

void TfmDocs::EnableOk() {
    const QString fileName = FPathEdit->FileName();
    // The file is looked up only when this runs: one deleted while the dialog is open goes
    // unnoticed until the name or the path changes.
    const bool exists = !fileName.isEmpty() && QFileInfo::exists(fileName);
    FOkButton->setEnabled(!TrimControls(FNameEdit->text()).isEmpty() && exists);
}

void TfmDocs::FillNameFromFile(QObject*, QString& Name, bool&) {
    // "/home/a/report.txt" gives "report.txt". Without a slash lastIndexOf returns -1, so the cut
    // starts at 0 and takes the whole text. A name already typed is kept, and Name itself is not
    // altered.
    if (TrimControls(FNameEdit->text()).isEmpty())
        FNameEdit->setText(Name.mid(Name.lastIndexOf(QLatin1Char('/')) + 1));
}

void TfmDocs::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    FNameEdit->setFocus();
    // Sets the button for the values the dialog opens with, before the user has changed anything.
    EnableOk();
}
