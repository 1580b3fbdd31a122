#include "qml_modules.h"

#include "autostart.h"
#include "password_field_accessible.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvi_UiPlugin)
Q_IMPORT_QML_PLUGIN(Orvi_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Orvi_AppPlugin)

namespace orvi {

void prepareQmlEngine(QQmlEngine &engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Desktop pieces that views create for themselves.
    static const bool registered = [] {
        qmlRegisterType<Autostart>("Orvi.Platform", 1, 0, "Autostart");
        // Hidden text stays hidden from assistive technology too.
        installPasswordFieldAccessibility();
        return true;
    }();
    (void)registered;
}

} // namespace orvi
