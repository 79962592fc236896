// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers of the settings tests: files written and read byte for byte, and a main window
// on a real catalogue in a temporary folder.

#include "app/Main.h"
#include "catalog/store/Session.h"
#include "support/TestWindow.h"
#include <QFile>
#include <QTest>
#include <functional>
#include <memory>

inline void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    f.write(bytes);
}

inline QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A main window on a catalogue with one group and two shortcuts; Ferlax.ini holds ini when
// that is not empty. The window is destroyed before its folder goes away.
struct TMainFixture {
    std::unique_ptr<TTestWindow> Test;
    // Runs after the test platform is made and before the window is created.
    std::function<void(TTestPlatform&)> Configure;

    TfmMain* Create(TPlatformFamilyKind family = TPlatformFamilyKind::Other,
                    const QByteArray& ini = QByteArray(), bool shown = false) {
        Test.reset();
        Test = std::make_unique<TTestWindow>(family);
        const int group = Test->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        Test->Catalogue.AddDoc(group, QStringLiteral("Отчёт"), Test->Catalogue.Path() + "/a.txt");
        Test->Catalogue.AddDoc(group, QStringLiteral("Счёт"), Test->Catalogue.Path() + "/b.pdf");
        if (!ini.isEmpty())
            Test->WriteIni(ini);
        if (Configure)
            Configure(Test->Platform);
        return shown ? Test->OpenShown() : &Test->Open();
    }
    // Shows the window and waits for its first activation (settings read, placement restored).
    TfmMain* CreateShown(TPlatformFamilyKind family = TPlatformFamilyKind::Other,
                         const QByteArray& ini = QByteArray()) {
        return Create(family, ini, true);
    }
    QString IniName() const { return Test->IniFileName(); }
    QByteArray Ini() const { return ReadBytes(IniName()); }
    void Reset() {
        Test.reset();
        Configure = nullptr;
    }
};
