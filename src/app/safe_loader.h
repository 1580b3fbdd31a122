#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// Builds a view from its QML file and fills itself with it. A view that fails to build is
// replaced by the error card with the failure's text; the rest of the window keeps working.
class SafeLoader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Given to the view when it is built and kept up to date on it afterwards.
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY itemChanged)
public:
    static inline const QUrl kErrorCard{QStringLiteral("qrc:/qt/qml/Orvi/App/ErrorCard.qml")};

    explicit SafeLoader(QQuickItem *parent = nullptr);
    ~SafeLoader() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    bool active() const { return m_active; }
    void setActive(bool active);
    QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap &properties);
    QQuickItem *item() const { return m_item; }
    QString errorText() const { return m_errorText; }

signals:
    void sourceChanged();
    void activeChanged();
    void propertiesChanged();
    void itemChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void reload();
    void clear();
    void followImplicitSize();
    QQuickItem *build(const QUrl &url, const QVariantMap &properties, QString *error);

    QUrl m_source;
    bool m_active = true;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_item;
    QString m_errorText;
};

} // namespace orvi
