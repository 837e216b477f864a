// An input method plugin, loaded when QT_IM_MODULE names it.
#include "MarkerLoad.h"

#include <qpa/qplatforminputcontextplugin_p.h>

class MarkerInputContext : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "MarkerInputContext.json")

public:
    QPlatformInputContext* create(const QString&, const QStringList&) override { return nullptr; }
};

// A constructor function runs while the library is being loaded, before Qt can ask for a create(),
// so the note is written although create() returns null.
[[gnu::constructor]] static void markerInputContextLoaded() {
    MarkerLoad::note("input");
}

#include "MarkerInputContext.moc"
