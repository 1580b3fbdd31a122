/*
 * Holds the application's one theme object and keeps its QML maps of scheme colours, semantic
 * colours and fonts up to date. Both complete themes are built once. applyBlend writes each colour
 * as a mix from the other theme toward the current one, and the switch animation drives that mix
 * from 0 to 1. rebuildType remakes every font role at the clamped text scale.
 */
#include "theme.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

// The first Theme constructed becomes this pointer, and it is cleared only when that same object
// is destroyed.
Theme *g_theme = nullptr;

struct TypeRole {
    const char *name;
    int size;
    int weight;
    double letterSpacing;
};

// The base type scale; the eight brand roles (displaySmall, headlineMedium, titleLarge, titleMedium,
// bodyLarge, bodyMedium, labelLarge, labelSmall) replace size, weight and spacing as a whole, so
// they keep no base letter spacing of their own.
constexpr TypeRole kType[] = {
    {"displayLarge", 57, 400, -0.25}, {"displayMedium", 45, 400, 0},  {"displaySmall", 32, 800, -0.5},
    {"headlineLarge", 32, 400, 0},    {"headlineMedium", 26, 700, 0}, {"headlineSmall", 24, 400, 0},
    {"titleLarge", 20, 700, 0},       {"titleMedium", 16, 600, 0},    {"titleSmall", 14, 500, 0.1},
    {"bodyLarge", 16, 400, 0},        {"bodyMedium", 14, 400, 0},     {"bodySmall", 12, 400, 0.4},
    {"labelLarge", 14, 600, 0},       {"labelMedium", 12, 500, 0.5},  {"labelSmall", 11, 500, 0.3},
};

} // namespace

double clampTextScale(double systemScale) {
    // NaN or infinity falls back to 1; otherwise 0.8 becomes 1 and 2.5 becomes 1.8.
    if (!std::isfinite(systemScale)) return 1.0;
    return std::clamp(systemScale, 1.0, 1.8);
}

Theme::Theme(QObject *parent) : QObject(parent) {
    if (!g_theme) g_theme = this;
    m_switch.setStartValue(0.0);
    m_switch.setEndValue(1.0);
    m_switch.setEasingCurve(QEasingCurve::InOutCubic);
    // The animation always runs from the other theme toward the current one.
    connect(&m_switch, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyBlend(v.toDouble()); });
    // m_dark starts false, so with t = 1 the maps start out holding the light theme's values.
    applyBlend(1.0);
    rebuildType();
}

Theme::~Theme() {
    if (g_theme == this) g_theme = nullptr;
}

Theme *Theme::instance() {
    if (!g_theme) g_theme = new Theme(qApp);
    return g_theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    Theme *theme = instance();
    // One theme for every engine: no engine may take ownership and delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QColor Theme::windowBackground() const {
    return m_windowBackground;
}

QVariantMap Theme::glow(double opacity) const {
    const BoxShadowSpec g = orvi::glow(opacity).front();
    return {{QStringLiteral("color"), g.color},
            {QStringLiteral("dx"), g.dx},
            {QStringLiteral("dy"), g.dy},
            {QStringLiteral("blur"), g.blur}};
}

QString Theme::fontFamily() const {
    return QStringLiteral("Be Vietnam Pro");
}

void Theme::setDark(bool dark, bool animate) {
    // The flag changes first because applyBlend reads it to choose the source and target themes.
    if (dark == m_dark) return;
    m_dark = dark;
    m_switch.stop();
    const int ms = animate ? reduced(kSwitchMs) : 0;
    if (ms == 0) {
        applyBlend(1.0);
    } else {
        m_switch.setDuration(ms);
        m_switch.start();
    }
    emit changed();
}

void Theme::setReducedMotion(bool reduced) {
    if (reduced == m_reducedMotion) return;
    m_reducedMotion = reduced;
    emit changed();
}

void Theme::setSystemTextScale(double scale) {
    const double clamped = clampTextScale(scale);
    // Compares clamped values, so raw scales that clamp alike, such as 0.5 and 0.9, cause no
    // rebuild.
    if (clamped == m_textScale) return;
    m_textScale = clamped;
    rebuildType();
    emit changed();
}

void Theme::applyBlend(double t) {
    const ThemeData &from = themeFor(!m_dark);
    const ThemeData &to = themeFor(m_dark);
    // Keys come from the target theme. A key missing from the source blends from the target's own
    // value, so it stays constant.
    for (auto it = to.scheme.cbegin(); it != to.scheme.cend(); ++it)
        m_colors.insert(it.key(),
                        QColor::fromRgba(lerpArgb(from.scheme.value(it.key(), it.value()), it.value(), t)));
    const ZqColors z = orvi::zq(&from).blended(orvi::zq(&to), t);
    for (int i = 0; i < ZqColors::kCount; ++i)
        m_zq.insert(QString::fromLatin1(ZqColors::kNames[i]), QColor::fromRgba(z.colors[i]));
    const QColor background = QColor::fromRgba(lerpArgb(from.windowBackground, to.windowBackground, t));
    // The background notifies only when it actually moves, so frames that leave it unchanged emit
    // nothing.
    if (background != m_windowBackground) {
        m_windowBackground = background;
        emit changed();
    }
}

void Theme::rebuildType() {
    for (const TypeRole &t : kType) {
        QFont font(fontFamily());
        // Sizes round to whole pixels: 16 at scale 1.3 is 20.8, which becomes 21.
        font.setPixelSize(int(std::lround(t.size * m_textScale)));
        font.setWeight(QFont::Weight(t.weight));
        font.setLetterSpacing(QFont::AbsoluteSpacing, t.letterSpacing);
        m_type.insert(QString::fromLatin1(t.name), font);
    }
}

} // namespace orvi
