#pragma once

#include "api_fixture.h"
#include "fonts.h"
#include "qml_modules.h"
#include "qml_warnings.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace orvi::test {

// A real window showing one QML view, with the process-wide client pointed at a FakeServer.
struct ViewFixture : ApiFixture {
    QmlWarnings warnings; // first in, last out: it hears the views from start to end
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    ViewFixture() {
        // The bundled faces, as the application loads them, so that text measures and wraps as it will.
        static const bool fontsLoaded = (loadFonts(), true);
        Q_UNUSED(fontsLoaded);
        Api::setInstance(&api);
        prepareQmlEngine(engine);
    }
    ~ViewFixture() {
        root.reset();
        Api::setInstance(nullptr);
        // Any warning a view raised fails the test that showed it.
        QmlWarnings::check(__FILE__, __LINE__);
    }

    // Builds the view; returns false (with the errors printed) when it does not build.
    bool show(const QString &url, int width = 1000, int height = 700) {
        QQmlComponent component(&engine, QUrl(url));
        QObject *object = component.create();
        if (!object) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        root.reset(qobject_cast<QQuickItem *>(object));
        root->setParentItem(window.contentItem());
        resize(width, height);
        window.show();
        window.requestActivate();
        return QTest::qWaitForWindowExposed(&window);
    }

    void resize(int width, int height) {
        window.resize(width, height);
        root->setSize(QSizeF(width, height));
    }

    // By objectName, through both the object tree and the visual tree (Repeater and Loader
    // children are only in the latter).
    template <typename T = QQuickItem> T *find(const QString &name) const {
        return findIn<T>(root.get(), name);
    }

    template <typename T = QQuickItem> static T *findIn(QObject *from, const QString &name) {
        if (!from) return nullptr;
        if (from->objectName() == name)
            if (auto *hit = qobject_cast<T *>(from)) return hit;
        for (QObject *child : from->children())
            if (T *hit = findIn<T>(child, name)) return hit;
        if (auto *item = qobject_cast<QQuickItem *>(from))
            for (QQuickItem *child : item->childItems())
                if (child->parent() != item)
                    if (T *hit = findIn<T>(child, name)) return hit;
        return nullptr;
    }

    // Saves what the window shows, for looking at by eye.
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("ORVI_SHOTS");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        window.grabWindow().save(dir + "/" + name + ".png");
    }
};

} // namespace orvi::test
