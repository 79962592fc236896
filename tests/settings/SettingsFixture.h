// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers of the settings tests: files written and read byte for byte, and a main window
// on a real catalogue in a temporary folder.

#include "app/Main.h"
#include "catalog/Session.h"
#include "support/TestSupport.h"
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
    std::unique_ptr<TTestCatalogue> Catalogue;
    std::unique_ptr<TTestPlatform> Platform;
    std::unique_ptr<TfmMain> Form;
    // Runs after the test platform is made and before the window is created.
    std::function<void(TTestPlatform&)> Configure;

    TfmMain* Create(TPlatformFamilyKind family = TPlatformFamilyKind::Other,
                    const QByteArray& ini = QByteArray()) {
        TSession::Default().Reset();
        Catalogue = std::make_unique<TTestCatalogue>();
        const int group = Catalogue->AddGroup(0, QStringLiteral("Письма"));
        Catalogue->AddDoc(group, QStringLiteral("Отчёт"), Catalogue->Path() + "/a.txt");
        Catalogue->AddDoc(group, QStringLiteral("Счёт"), Catalogue->Path() + "/b.pdf");
        if (!ini.isEmpty())
            WriteBytes(IniName(), ini);
        Platform = std::make_unique<TTestPlatform>(family);
        if (Configure)
            Configure(*Platform);
        Form = std::make_unique<TfmMain>(Platform->Services());
        return Form.get();
    }
    // Shows the window and waits for its first activation (settings read, placement restored).
    TfmMain* CreateShown(TPlatformFamilyKind family = TPlatformFamilyKind::Other,
                         const QByteArray& ini = QByteArray()) {
        TfmMain* form = Create(family, ini);
        form->show();
        if (!QTest::qWaitFor([form] { return !form->FirstActivate; }, 5000))
            return nullptr;
        return form;
    }
    QString IniName() const { return Catalogue->Path() + QStringLiteral("/Ferlax.ini"); }
    QByteArray Ini() const { return ReadBytes(IniName()); }
    void Reset() {
        Form.reset();
        Platform.reset();
        Catalogue.reset();
        Configure = nullptr;
    }
};
