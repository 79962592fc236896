// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader learns of the free-resources gauge: a progress bar whose value is the
// free share in per cent.
#include "monitor/ResGauge.h"
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

// The gauge: a progress bar whose value is the free share in per cent.
class TGaugeInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TGaugeInterface(TResGauge* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(Gauge()->Progress()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return TResGauge::MaxValue; }
    QVariant minimumValue() const override { return TResGauge::MinValue; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TResGauge* Gauge() const { return static_cast<TResGauge*>(widget()); }
};

QAccessibleInterface* GaugeFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TResGauge"))
        if (auto* gauge = qobject_cast<TResGauge*>(object))
            return new TGaugeInterface(gauge);
    return nullptr;
}

} // namespace

void TResGauge::InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&GaugeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
