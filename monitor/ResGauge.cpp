// SPDX-License-Identifier: GPL-3.0-or-later
// The free-resources monitor of the main window: the gauge in the status bar, its kind menu,
// and the resource step of the one-second timer with its colour bands and alarm.

#include "monitor/ResGauge.h"
#include "app/Main.h"
#include "controls/StatusBar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

struct TResourceKind {
    quint16 QueryArgument;
    const char* Hint;
};

// By the kind in pmResources' Tag. The query's argument order differs from the kind order:
// user resources pass 2, graphics resources pass 1.
constexpr TResourceKind ResourceKinds[] = {
    {0, "Системные ресурсы (свободно)"},
    {2, "Пользовательские ресурсы (свободно)"},
    {1, "Графические ресурсы (свободно)"},
};

constexpr int GraphicsKind = 2;

const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

bool OnWin9x(const TPlatformServices& platform) {
    return platform.Family && platform.Family->IsWin9x();
}

QString AlarmName(qint32 sound) {
    switch (sound) {
    case 1:
        return QStringLiteral("ALARM2");
    case 2:
        return QStringLiteral("ALARM3");
    default:
        return QStringLiteral("ALARM1");
    }
}

} // namespace

void TfmMain::CreateResGauge() {
    if (!OnWin9x(FPlatform) || FResGauge)
        return;

    pmResources = new QMenu(this);
    pmResources->setObjectName(QStringLiteral("pmResources"));
    SetTag(pmResources, GraphicsKind);
    auto* group = new QActionGroup(pmResources);
    group->setExclusive(true);
    const auto addItem = [&](QAction*& item, const char* name, const char* caption, int tag) {
        item = new QAction(QString::fromUtf8(caption), pmResources);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        SetTag(item, tag);
        group->addAction(item);
        pmResources->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { pmResourcesSystemClick(item); });
    };
    addItem(pmResourcesSystem, "pmResourcesSystem", "Системные ресурсы", 0);
    addItem(pmResourcesUser, "pmResourcesUser", "Пользовательские ресурсы", 1);
    addItem(pmResourcesGDI, "pmResourcesGDI", "Графические ресурсы", 2);
    pmResourcesGDI->setChecked(true);

    FResGauge = new TResGauge(StatusBar ? static_cast<QWidget*>(StatusBar) : this);
    FResGauge->SetProgress(50);
    FResGauge->setGeometry(0, 4, 93, 13);
    PlaceResGauge();
    FResGauge->SetForeColor(Navy);
    FResGauge->SetPopupMenu(pmResources);
    FResGauge->SetHint(QString::fromUtf8(ResourceKinds[GraphicsKind].Hint));
    FResGauge->hide();
}

void TfmMain::PlaceResGauge() {
    if (!FResGauge)
        return;
    const int panel0 = StatusBar && StatusBar->PanelCount() > 0 ? StatusBar->Panel(0).Width : 0;
    FResGauge->move(panel0 + 5, FResGauge->y());
}

void TfmMain::SetResGaugeVisible(bool visible) {
    if (FResGauge)
        FResGauge->setVisible(visible);
}

void TfmMain::ResourceStep() {
    if (!OnWin9x(FPlatform))
        return;
    // The gauge's own visible flag: it keeps measuring while the window sits in the tray.
    if (!FResGauge || FResGauge->isHidden())
        return;

    const int kind = TagOf(pmResources);
    if (kind >= 0 && kind < int(std::size(ResourceKinds)) && FPlatform.Resources) {
        // A failing query throws before anything changes; the error goes to the error report.
        const quint16 free =
            FPlatform.Resources->GetFreeResources(ResourceKinds[kind].QueryArgument);
        FResGauge->SetProgress(free);
        FResGauge->SetHint(QString::fromUtf8(ResourceKinds[kind].Hint));
    }

    const int progress = FResGauge->Progress();
    if (progress <= 16) {
        FResGauge->SetForeColor(Red);
        if (FSoundUse && FPlatform.Sound) {
            try {
                FPlatform.Sound->Play(AlarmName(FSound)); // a sound that cannot start is silent
            } catch (...) {
            }
        }
    } else if (progress <= 33) {
        FResGauge->SetForeColor(Yellow);
    } else {
        FResGauge->SetForeColor(Navy);
    }
}

void TfmMain::pmResourcesSystemClick(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item || !pmResources)
        return;
    item->setChecked(true);
    SetTag(pmResources, TagOf(item));
}
