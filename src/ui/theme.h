#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlPropertyMap>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include "theme_data.h"

class QQmlEngine;
class QJSEngine;

namespace orvi {

// The system's text scale limited to what the layouts are designed for.
double clampTextScale(double systemScale);

// The look of the application as QML reads it: Theme.colors.primary, Theme.zq.brand,
// Theme.type.titleMedium, Theme.reduced(ms).
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlPropertyMap *colors READ colors CONSTANT)
    Q_PROPERTY(QQmlPropertyMap *zq READ zq CONSTANT)
    Q_PROPERTY(QQmlPropertyMap *type READ type CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(int fast READ fast CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    // Not default-constructible, so every engine takes the one instance from create().
    explicit Theme(QObject *parent);
    ~Theme() override;

    static Theme *instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    QQmlPropertyMap *colors() { return &m_colors; }
    QQmlPropertyMap *zq() { return &m_zq; }
    QQmlPropertyMap *type() { return &m_type; }
    QColor windowBackground() const;
    bool dark() const { return m_dark; }
    bool reducedMotion() const { return m_reducedMotion; }
    double textScale() const { return m_textScale; }
    int fast() const { return 150; }
    QString fontFamily() const;

    // Zero when the system asks for no animation, the duration otherwise.
    Q_INVOKABLE int reduced(int ms) const { return m_reducedMotion ? 0 : ms; }
    // The brand glow as the shadow item takes it: color, dx, dy, blur.
    Q_INVOKABLE QVariantMap glow(double opacity) const;

    static constexpr int kSwitchMs = 200;
    const ThemeData &themeFor(bool dark) const { return dark ? m_darkTheme : m_lightTheme; }

    // Switches the theme; the colours blend over 200 ms unless motion is reduced.
    void setDark(bool dark, bool animate = true);
    void setReducedMotion(bool reduced);
    // Takes the system's scale; the clamp is applied here.
    void setSystemTextScale(double scale);

signals:
    void changed();

private:
    void applyBlend(double t);
    void rebuildType();

    const ThemeData m_lightTheme = buildTheme(Brightness::Light);
    const ThemeData m_darkTheme = buildTheme(Brightness::Dark);
    QVariantAnimation m_switch;
    QColor m_windowBackground;

    QQmlPropertyMap m_colors;
    QQmlPropertyMap m_zq;
    QQmlPropertyMap m_type;
    bool m_dark = false;
    bool m_reducedMotion = false;
    double m_textScale = 1.0;
};

} // namespace orvi
