// A widget style plugin, loaded when QT_STYLE_OVERRIDE names it.
#include "MarkerLoad.h"

#include <QStylePlugin>

class MarkerStyle : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "MarkerStyle.json")

public:
    QStyle* create(const QString&) override { return nullptr; }
};

[[gnu::constructor]] static void markerStyleLoaded() {
    MarkerLoad::note("style");
}

#include "MarkerStyle.moc"
