#include "tree/Group.h"

#include "controls/DBControls.h"
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() < 33)
        ++begin;
    while (end > begin && text[end - 1].unicode() < 33)
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

TfmGroup::TfmGroup(TDataSource* dsGroup, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmGroup"));
    setWindowTitle(QStringLiteral("Узел"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QApplication::font());

    lblCaption = new QLabel(QStringLiteral("Наименование узла"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    edName = new TDBEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(30);
    edName->setMinimumWidth(277);
    lblCaption->setBuddy(edName);

    // The rule with the maker's name drawn greyed over its left end.
    auto* footer = new QWidget(this);
    auto* footerLayout = new QGridLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    Bevel1 = new QFrame(footer);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label1 = new QLabel(QStringLiteral(" Тривелан "), footer);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setEnabled(false);
    Label1->setAutoFillBackground(true);
    footerLayout->addWidget(Bevel1, 0, 0, Qt::AlignVCenter);
    footerLayout->addWidget(Label1, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    Label1->raise();

    BtnOK = new QPushButton(QIcon(QStringLiteral(":/pictures/ok.svg")), QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnOK->setEnabled(false);
    BtnOK->setMinimumSize(90, 28);
    BtnCancel = new QPushButton(QIcon(QStringLiteral(":/pictures/cancel.svg")),
                                QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    BtnCancel->setMinimumSize(90, 28);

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

    edName->SetDataSource(dsGroup, QStringLiteral("Name"));

    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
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
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    edName->setFocus();
    edNameChange(this);
}
