// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The letters that Alt and a key reach (a label's "&Наименование" and its field) are
// underlined only while Alt is held, as the classic desktop shows them; the rest of the look is
// the desktop's style unchanged.

#include <QProxyStyle>

class TMnemonicStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The application's style wrapped once; later calls change nothing.
    static void Install();

    explicit TMnemonicStyle(const QString& key);
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetAltHeld(bool held);
    bool FAltHeld = false;
};
