/*
 * Builds a QQuickItem from a QML file, parents it to this loader and sizes it to match, falling
 * back to the error card when the build fails. Each setter stores its value and, once the
 * component is complete, calls reload(). reload() clears the old item, resolves the source against
 * the loader's context, builds it with the properties and otherwise builds kErrorCard with the
 * error as details. geometryChange() and followImplicitSize() keep the child's size and the
 * loader's implicit size in step.
 */
#include "safe_loader.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace orvi {

SafeLoader::SafeLoader(QQuickItem *parent) : QQuickItem(parent) {}

SafeLoader::~SafeLoader() {
    clear();
}

void SafeLoader::setSource(const QUrl &source) {
    // An equal source returns early, so the current view is not torn down and rebuilt.
    if (source == m_source) return;
    m_source = source;
    // Before componentComplete() the value is only stored, so QML may set source, active and
    // properties in any order and still get one build.
    if (isComponentComplete()) reload();
    emit sourceChanged();
}

void SafeLoader::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (isComponentComplete()) reload();
    emit activeChanged();
}

void SafeLoader::setProperties(const QVariantMap &properties) {
    if (properties == m_properties) return;
    m_properties = properties;
    // This only runs on a real view: with m_errorText set, m_item is the error card. Keys dropped
    // from the new map keep their old value on the item.
    if (m_item && m_errorText.isEmpty())
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            m_item->setProperty(it.key().toUtf8().constData(), it.value());
    emit propertiesChanged();
}

void SafeLoader::componentComplete() {
    QQuickItem::componentComplete();
    reload();
}

void SafeLoader::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_item) m_item->setSize(newGeometry.size());
}

void SafeLoader::clear() {
    if (m_item) {
        // Later, not now: the change that drops a view may be running inside that view's own call chain.
        disconnect(m_item, nullptr, this, nullptr);
        // Hidden and unparented now, so it leaves the scene at once even though deletion waits for
        // the event loop.
        m_item->setVisible(false);
        m_item->setParentItem(nullptr);
        m_item->deleteLater();
    }
    m_item = nullptr;
    m_errorText.clear();
}

QQuickItem *SafeLoader::build(const QUrl &url, const QVariantMap &properties, QString *error) {
    // A loader with no QML context has no engine, so nothing can be built.
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) {
        *error = QStringLiteral("no QML engine");
        return nullptr;
    }
    QQmlComponent component(engine, url, QQmlComponent::PreferSynchronous);
    if (component.isError()) {
        *error = component.errorString().trimmed();
        return nullptr;
    }
    // The view is created in the loader's own context, and its initial properties are set during
    // creation rather than after it.
    QObject *object = component.createWithInitialProperties(properties, qmlContext(this));
    if (!object) {
        *error = component.errorString().trimmed();
        return nullptr;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        *error = QStringLiteral("%1 is not a visual item").arg(url.toString());
        return nullptr;
    }
    // With C++ ownership the JavaScript collector leaves the item alone, and clear() is what
    // deletes it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void SafeLoader::reload() {
    clear();
    if (m_active && !m_source.isEmpty()) {
        QString error;
        const QQmlContext *context = qmlContext(this);
        // A relative source resolves against the QML file that declared the loader.
        const QUrl url = context ? context->resolvedUrl(m_source) : m_source;
        QQuickItem *item = build(url, m_properties, &error);
        if (!item) {
            // The view's error is kept even while the card shows. If the card also fails, m_item
            // stays null.
            m_errorText = error;
            QString cardError;
            item = build(kErrorCard, {{QStringLiteral("details"), error}}, &cardError);
        }
        if (item) {
            item->setParentItem(this);
            item->setSize(size());
            m_item = item;
            followImplicitSize();
        }
    }
    // itemChanged is also the notify signal of errorText, so this one signal covers both.
    emit itemChanged();
}

// A loader inside a layout or a sheet is as big as the view it holds asks to be.
void SafeLoader::followImplicitSize() {
    QQuickItem *item = m_item;
    // The lambda captures the item, not m_item. clear() disconnects the item from this loader, so
    // a dropped view stops resizing it.
    auto follow = [this, item] { setImplicitSize(item->implicitWidth(), item->implicitHeight()); };
    connect(item, &QQuickItem::implicitWidthChanged, this, follow);
    connect(item, &QQuickItem::implicitHeightChanged, this, follow);
    follow();
}

} // namespace orvi
