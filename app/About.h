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

    QLabel* Image1 = nullptr;
    QLabel* RxLabel1 = nullptr;
    QLabel* Label1 = nullptr;
    TSensorLabel* slWWW = nullptr;
    TSensorLabel* slMailTo = nullptr;
    QLabel* RxLabel5 = nullptr;

    void slWWWClick(QObject* Sender);
    void slMailToClick(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<IShell> FShell;
};
