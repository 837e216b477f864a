// A platform theme plugin with the key of the theme every X11 session asks
// for ("generic"): loaded without any setting once it lies where Qt looks.
#include "MarkerLoad.h"

#include <qpa/qplatformthemeplugin.h>

class MarkerTheme : public QPlatformThemePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "MarkerTheme.json")

public:
    QPlatformTheme* create(const QString&, const QStringList&) override { return nullptr; }
};

[[gnu::constructor]] static void markerThemeLoaded() {
    MarkerLoad::note("theme");
}

#include "MarkerTheme.moc"
