#include "qml_modules.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvi_UiPlugin)
Q_IMPORT_QML_PLUGIN(Orvi_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Orvi_AppPlugin)

namespace orvi {

void prepareQmlEngine(QQmlEngine &engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace orvi
