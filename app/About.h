// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmAbout, the About window: the program's icon, name and version, the two links to the maker's
// web address and mail address, and the maker's particulars.

#include "platform/Platform.h"

#include <QDialog>
#include <memory>

class QLabel;
class TSensorLabel;

// The maker's addresses, set at build time.
inline constexpr const char MakerWebAddress[] = FERLAX_MAKER_WEB;
inline constexpr const char MakerMailAddress[] = FERLAX_MAKER_MAIL;

// The maker's web page in the browser, a new mail to the maker in the mail program: how the
// opening went (the About window's links leave a failure unsaid).
TOpenResult ShowMakerWebPage(IShell* shell);
TOpenResult StartMailToMaker(IShell* shell);
// What the window says of an opening of the maker's web page (mail: of the new mail) that
// did not open: no program is chosen for the address's scheme, or the program did not start;
// empty when it opened.
QString MakerAddressFailure(TOpenResult result, bool mail);

// A web address without its scheme prefix ("https://example.org/x" gives "example.org/x").
QString WithoutScheme(const QString& address);

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(std::shared_ptr<IShell> shell, QWidget* owner = nullptr);

    // the controls (their objectNames: NameControls)
    QLabel* FProgramIcon = nullptr;
    QLabel* FProgramName = nullptr;    // "Ярлыкарь", shadowed
    QLabel* FVersionCaption = nullptr; // "Версия 1.0"
    TSensorLabel* FWebLink = nullptr;
    TSensorLabel* FMailLink = nullptr;
    QLabel* FMakerParticulars = nullptr;

    // What the two links do.
    void ShowWebPage();
    void StartMail();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<IShell> FShell;

    void NameControls();
};
