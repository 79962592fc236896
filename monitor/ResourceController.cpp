// SPDX-License-Identifier: GPL-3.0-or-later
// The free-resources monitor of the main window: the gauge in the status bar, its kind menu,
// and the resource step of the one-second timer with its colour bands and alarm.

#include "monitor/ResourceController.h"
#include "controls/StatusBar.h"
#include "monitor/ResGauge.h"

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

constexpr int SystemKind = 0;
constexpr int UserKind = 1;
constexpr int GraphicsKind = 2;

// The kind menu and its items keep their kind in the "Tag" property the window's menus use.
constexpr const char* KindProperty = "Tag";

const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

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

TResourceController::TResourceController(TResourceWiring wiring, QObject* parent)
    : QObject(parent), FWiring(std::move(wiring)) {
    setObjectName(QStringLiteral("ResourceController"));
    if (!OnWin9x())
        return;

    FKinds = new QMenu(FWiring.Window);
    FKinds->setObjectName(QStringLiteral("pmResources"));
    FKinds->setProperty(KindProperty, GraphicsKind);
    auto* group = new QActionGroup(FKinds);
    group->setExclusive(true);
    const auto addItem = [&](const char* name, const char* caption, int kind,
                             void (TResourceController::*command)()) {
        // the items belong to their menu, where the menu's users look for them
        auto* item = new QAction(QString::fromUtf8(caption), FKinds);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        item->setStatusTip(QString::fromUtf8(ResourceKinds[kind].Hint));
        item->setProperty(KindProperty, kind);
        group->addAction(item);
        FKinds->addAction(item);
        connect(item, &QAction::triggered, this, command);
        return item;
    };
    FSystem = addItem("pmResourcesSystem", "Системные ресурсы", SystemKind,
                      &TResourceController::MeasureSystemResources);
    FUser = addItem("pmResourcesUser", "Пользовательские ресурсы", UserKind,
                    &TResourceController::MeasureUserResources);
    FGraphics = addItem("pmResourcesGDI", "Графические ресурсы", GraphicsKind,
                        &TResourceController::MeasureGraphicsResources);
    FGraphics->setChecked(true);

    FGauge = new TResGauge(FWiring.StatusBar ? static_cast<QWidget*>(FWiring.StatusBar)
                                             : FWiring.Window);
    FGauge->SetProgress(50);
    FGauge->setGeometry(0, 4, 93, 13);
    PlaceGauge();
    FGauge->SetForeColor(Navy);
    FGauge->SetPopupMenu(FKinds);
    FGauge->SetHint(QString::fromUtf8(ResourceKinds[GraphicsKind].Hint));
    FGauge->hide();
}

bool TResourceController::OnWin9x() const {
    return FWiring.Platform.Family && FWiring.Platform.Family->IsWin9x();
}

void TResourceController::PlaceGauge() {
    if (!FGauge)
        return;
    const TStatusBar* bar = FWiring.StatusBar;
    const int panel0 = bar && bar->PanelCount() > 0 ? bar->Panel(0).Width : 0;
    FGauge->move(panel0 + 5, FGauge->y());
}

void TResourceController::SetGaugeVisible(bool visible) {
    if (FGauge)
        FGauge->setVisible(visible);
}

void TResourceController::Step() {
    if (!OnWin9x())
        return;
    // The gauge's own visible flag: it keeps measuring while the window sits in the tray.
    if (!FGauge || FGauge->isHidden())
        return;

    const TPlatformServices& platform = FWiring.Platform;
    const int kind = FKinds->property(KindProperty).toInt();
    if (kind >= 0 && kind < int(std::size(ResourceKinds)) && platform.Resources) {
        // A failing query throws before anything changes; the error goes to the error report.
        const quint16 free =
            platform.Resources->GetFreeResources(ResourceKinds[kind].QueryArgument);
        FGauge->SetProgress(free);
        FGauge->SetHint(QString::fromUtf8(ResourceKinds[kind].Hint));
    }

    const int progress = FGauge->Progress();
    if (progress <= 16) {
        FGauge->SetForeColor(Red);
        const TResourceAlarm alarm = FWiring.Alarm ? FWiring.Alarm() : TResourceAlarm();
        if (alarm.Use && platform.Sound) {
            try {
                platform.Sound->Play(AlarmName(alarm.Sound)); // a sound that cannot start is silent
            } catch (...) {
            }
        }
    } else if (progress <= 33) {
        FGauge->SetForeColor(Yellow);
    } else {
        FGauge->SetForeColor(Navy);
    }
}

void TResourceController::MeasureSystemResources() {
    Measure(SystemKind);
}

void TResourceController::MeasureUserResources() {
    Measure(UserKind);
}

void TResourceController::MeasureGraphicsResources() {
    Measure(GraphicsKind);
}

void TResourceController::Measure(int kind) {
    if (!FKinds)
        return;
    QAction* items[] = {FSystem, FUser, FGraphics};
    items[kind]->setChecked(true);
    FKinds->setProperty(KindProperty, kind);
}
