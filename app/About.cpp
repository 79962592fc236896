// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/About.h"
#include "controls/DialogParts.h"

#include "controls/Labels.h"
#include "controls/Palette.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A label whose text has a one-pixel shadow in the button-highlight colour towards the upper
// left.
class TShadowLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The rectangle gives up its first column and row, so the copy moved by (-1, -1) still
        // falls within the contents. For contents of 100 by 20 at (0, 0), the text is laid out
        // from (1, 1) and its highlight from (0, 0).
        const QRect r = contentsRect().adjusted(1, 1, 0, 0);
        int flags = int(alignment());
        // QLabel keeps word wrap apart from the alignment, while drawText takes both in one set of
        // flags. Without this the text would break at its newlines but not at the label's width.
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        p.setFont(font());
        p.setPen(palette().color(QPalette::Light));
        // The light copy is drawn first so that the text proper covers it where they overlap; in
        // the other order the highlight would eat into the letters.
        p.drawText(r.translated(-1, -1), flags, text());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, flags, text());
    }
};

const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);

// Both addresses are opened through here. A null shell or an exception becomes Failed, so a caller
// has one kind of answer to handle.
TOpenResult OpenAddress(IShell* shell, const QString& url) {
    if (!shell)
        return TOpenResult::Failed;
    // An exception let through from a clicked link would reach TApplication::notify and raise the
    // error report, though the links are meant to leave a failure unsaid.
    try {
        return shell->OpenUrl(url);
    } catch (...) {
        return TOpenResult::Failed;
    }
}

TSensorLabel* MakeLink(QWidget* owner, const QString& caption) {
    auto* link = new TSensorLabel(owner);
    link->setText(caption);
    link->setAlignment(Qt::AlignCenter);
    link->setCursor(Qt::PointingHandCursor);
    // Tab reaches each link, Enter follows it
    link->SetKeyboardActivated(true);
    // The bold copy goes back to the label and also supplies the size and family of the "on" font
    // set further down.
    QFont f = link->font();
    f.setBold(true);
    link->setFont(f);
    // the links' colours follow the palette, a change of it while the window is open included
    Palette::Follow(link, [link] {
        const QPalette source = Palette::Inherited(link);
        const bool hovering = link->Hovering();
        // With the pointer over the link, the label is taken out of its hover state before the
        // colours change and put back into it afterwards.
        if (hovering)
            link->MouseLeave();
        link->SetFontColor(Palette::LinkColour(source, Navy, QPalette::Link));
        link->SetOnColor(Palette::LinkColour(source, Maroon, QPalette::LinkVisited));
        if (hovering)
            link->MouseEnter();
    });
    // A font sized in pixels has a pointSize of -1, which a quint8 would turn into 255. In that
    // case the label keeps the OnSize it already has; a 9-point font gives 9.
    link->SetOnSize(quint8(f.pointSize() > 0 ? f.pointSize() : link->OnSize()));
    link->SetOnName(f.family());
    link->SetOnStyle(TSensorLabel::fsBold | TSensorLabel::fsUnderline);
    return link;
}

} // namespace

// The program's pictures live in the resources of a static library, which must be registered.
static void InitPictureResources() {
    // The macro declares a function of the global namespace, so it has to be used from outside the
    // unnamed namespace above.
    Q_INIT_RESOURCE(resources);
}

QString WithoutScheme(const QString& address) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString caption = address;
    caption.remove(scheme);
    return caption;
}

TfmAbout::TfmAbout(std::shared_ptr<IShell> shell, QWidget* owner)
    : QDialog(owner), FShell(std::move(shell)) {
    // This has to come before the icon is loaded from ":/pictures" below; an unregistered resource
    // would give an empty picture with no error.
    InitPictureResources();
    InitFixedDialog(this, QStringLiteral("fmAbout"), QStringLiteral("О программе"));

    FProgramIcon = new QLabel(this);
    FProgramIcon->setPixmap(QIcon(QStringLiteral(":/pictures/ferlax.svg")).pixmap(32, 32));
    FProgramIcon->setFixedSize(32, 32);

    FProgramName = new TShadowLabel(QStringLiteral("Ярлыкарь"), this);
    // TShadowLabel paints text() as it stands, so the label must also measure it as plain text and
    // not look for markup in it.
    FProgramName->setTextFormat(Qt::PlainText);
    FProgramName->setAlignment(Qt::AlignCenter);
    QFont titleFont = FProgramName->font();
    titleFont.setBold(true);
    // A font sized in pixels reports -1 here, and adding 2 would make it a 1-point font. A 9-point
    // font becomes 11.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() + 2);
    FProgramName->setFont(titleFont);
    FProgramName->setMinimumSize(172, 16);

    FVersionCaption = new QLabel(QStringLiteral("Версия 1.0"), this);
    FVersionCaption->setTextFormat(Qt::PlainText);
    FVersionCaption->setAlignment(Qt::AlignCenter);

    // The scheme is left out of the caption alone; ShowWebPage opens the full address.
    FWebLink = MakeLink(this, WithoutScheme(QString::fromUtf8(MakerWebAddress)));
    FMailLink = MakeLink(this, QString::fromUtf8(MakerMailAddress));
    connect(FWebLink, &TSensorLabel::clicked, this, &TfmAbout::ShowWebPage);
    connect(FMailLink, &TSensorLabel::clicked, this, &TfmAbout::StartMail);

    FMakerParticulars = new TShadowLabel(QStringLiteral("Разработчики Ярлыкаря, Москва\n"
                                                        "Москва, связь: e-mail и GitHub\n"
                                                        "© 2026 Ярлыкарь"),
                                         this);
    FMakerParticulars->setTextFormat(Qt::PlainText);
    FMakerParticulars->setAlignment(Qt::AlignCenter);
    FMakerParticulars->setWordWrap(true);
    FMakerParticulars->setMinimumWidth(210);

    // The icon at the left of the name and version; the links and the particulars centred below.
    auto* title = new QVBoxLayout;
    title->setSpacing(4);
    title->addWidget(FProgramName);
    title->addWidget(FVersionCaption);
    auto* head = new QHBoxLayout;
    head->addWidget(FProgramIcon, 0, Qt::AlignTop);
    head->addSpacing(12);
    head->addLayout(title, 1);
    // The 44 pixels at the right match the icon's 32 and the gap of 12 at the left, so the name
    // and version stand in the middle of the window. A change to one side needs the same on the
    // other.
    head->addSpacing(44);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(17, 11, 17, 10);
    root->setSpacing(0);
    root->addLayout(head);
    root->addSpacing(25);
    // Each link is as wide as its text: only the text reacts to the pointer.
    root->addWidget(FWebLink, 0, Qt::AlignHCenter);
    root->addWidget(FMailLink, 0, Qt::AlignHCenter);
    root->addSpacing(27);
    root->addWidget(FMakerParticulars);
    root->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(292, 173);
    // The names come last because NameControls dereferences all six labels.
    NameControls();
}

// Each control's objectName, which tests and scripts find it by.
void TfmAbout::NameControls() {
    const struct {
        QObject* Member;
        const char* ObjectName;
    } controls[] = {
        {FProgramIcon, "Image1"}, {FProgramName, "RxLabel1"}, {FVersionCaption, "Label1"},
        {FWebLink, "slWWW"},      {FMailLink, "slMailTo"},    {FMakerParticulars, "RxLabel5"},
    };
    for (const auto& control : controls)
        control.Member->setObjectName(QString::fromLatin1(control.ObjectName));
}

void TfmAbout::showEvent(QShowEvent* event) {
    // Centred on the screen, wherever the main window is (it may sit in the tray).
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TfmAbout::ShowWebPage() {
    // The raw pointer is lent for the call while FShell keeps the shell alive. An empty FShell
    // ends as Failed in OpenAddress.
    ShowMakerWebPage(FShell.get());
}

void TfmAbout::StartMail() {
    StartMailToMaker(FShell.get());
}

TOpenResult ShowMakerWebPage(IShell* shell) {
    return OpenAddress(shell, QString::fromUtf8(MakerWebAddress));
}

TOpenResult StartMailToMaker(IShell* shell) {
    // The constant holds the bare address, as the link shows it; the scheme is added here so that
    // the system picks the mail program.
    return OpenAddress(shell, QStringLiteral("mailto:") + QString::fromUtf8(MakerMailAddress));
}

// Opened gives an empty text and NoAssociation names the missing choice of program. A result other
// than these two is worded as a program that did not start.
QString MakerAddressFailure(TOpenResult result, bool mail) {
    const QString address =
        mail ? QString::fromUtf8(MakerMailAddress) : QString::fromUtf8(MakerWebAddress);
    if (result == TOpenResult::Opened)
        return {};
    // The web text fills both places in one arg call, so a percent sequence within the address is
    // not taken for a place marker. For an https address the second place reads "https".
    if (result == TOpenResult::NoAssociation)
        return mail ? QStringLiteral("Письмо на адрес %1 не создано: в системе не выбрана "
                                     "почтовая программа (для адресов mailto:).")
                          .arg(address)
                    : QStringLiteral("Страница %1 не открыта: в системе не выбран "
                                     "веб-браузер (для адресов %2:).")
                          .arg(address, QUrl(address).scheme());
    return mail ? QStringLiteral("Письмо на адрес %1 не создано: почтовая программа не "
                                 "запустилась.")
                      .arg(address)
                : QStringLiteral("Страница %1 не открыта: веб-браузер не запустился.").arg(address);
}
