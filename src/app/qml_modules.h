#pragma once

class QQmlEngine;

namespace orvi {

// Links the application's QML modules in and lets the engine find them.
void prepareQmlEngine(QQmlEngine &engine);

} // namespace orvi
