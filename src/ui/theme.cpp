#include "theme.h"

#include "ui/color/scheme.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

Theme *g_theme = nullptr;

struct Role {
    const char *name;
    QRgb light;
    QRgb dark;
};

constexpr QRgb kSeed = 0xFF14B8A6;

// The five roles that carry the brand replace the generated ones.
constexpr Role kBrandRoles[] = {
    {"primary", 0xFF14B8A6, 0xFFA5B4FC},  {"secondary", 0xFF0D9488, 0xFFC4B5FD},
    {"tertiary", 0xFF06B6D4, 0xFFF0ABFC}, {"surface", 0xFFFFFFFF, 0xFF15152A},
    {"error", 0xFFEF4444, 0xFFFB7185},
};

// Each brightness is generated once per process.
const color::Scheme &schemeFor(bool dark) {
    static const color::Scheme light = color::tonalSpot(kSeed, false);
    static const color::Scheme darkScheme = color::tonalSpot(kSeed, true);
    return dark ? darkScheme : light;
}

constexpr Role kZq[] = {
    {"brand", 0xFF0D9488, 0xFFA5B4FC},       {"onHero", 0xFFFFFFFF, 0xFFFFFFFF},
    {"onHeroMuted", 0xFFDDF3EF, 0xFFDDF3EF}, {"hairline", 0x1A282859, 0x33FFFFFF},
    {"danger", 0xFFDC2626, 0xFFFB7185},      {"warning", 0xFFB45309, 0xFFFBBF24},
    {"success", 0xFF047857, 0xFF34D399},     {"info", 0xFF2563EB, 0xFF60A5FA},
    {"scoreHigh", 0xFF047857, 0xFF34D399},   {"scoreMid", 0xFFB45309, 0xFFFBBF24},
    {"scoreLow", 0xFFDC2626, 0xFFFB7185},
};

struct TypeRole {
    const char *name;
    int size;
    int weight;
    double letterSpacing;
};

// Base sizes of the type scale; the eight brand roles override size and weight.
constexpr TypeRole kType[] = {
    {"displayLarge", 57, 400, -0.25}, {"displayMedium", 45, 400, 0},  {"displaySmall", 32, 800, -0.5},
    {"headlineLarge", 32, 400, 0},    {"headlineMedium", 26, 700, 0}, {"headlineSmall", 24, 400, 0},
    {"titleLarge", 20, 700, 0},       {"titleMedium", 16, 600, 0.15}, {"titleSmall", 14, 500, 0.1},
    {"bodyLarge", 16, 400, 0.5},      {"bodyMedium", 14, 400, 0.25},  {"bodySmall", 12, 400, 0.4},
    {"labelLarge", 14, 600, 0.1},     {"labelMedium", 12, 500, 0.5},  {"labelSmall", 11, 500, 0.3},
};

} // namespace

double clampTextScale(double systemScale) {
    if (!std::isfinite(systemScale)) return 1.0;
    return std::clamp(systemScale, 1.0, 1.8);
}

Theme::Theme(QObject *parent) : QObject(parent) {
    if (!g_theme) g_theme = this;
    rebuildColors();
    rebuildType();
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
    return QColor::fromRgba(m_dark ? 0xFF0B0B14 : 0xFFF6F6FB);
}

QString Theme::fontFamily() const {
    return QStringLiteral("Be Vietnam Pro");
}

void Theme::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    rebuildColors();
    emit changed();
}

void Theme::setReducedMotion(bool reduced) {
    if (reduced == m_reducedMotion) return;
    m_reducedMotion = reduced;
    emit changed();
}

void Theme::setSystemTextScale(double scale) {
    const double clamped = clampTextScale(scale);
    if (clamped == m_textScale) return;
    m_textScale = clamped;
    rebuildType();
    emit changed();
}

void Theme::rebuildColors() {
    const color::Scheme &scheme = schemeFor(m_dark);
    for (color::Role role : color::allRoles()) {
        const std::string_view name = color::roleName(role);
        m_colors.insert(QString::fromLatin1(name.data(), qsizetype(name.size())),
                        QColor::fromRgba(scheme[role]));
    }
    for (const Role &r : kBrandRoles)
        m_colors.insert(QString::fromLatin1(r.name), QColor::fromRgba(m_dark ? r.dark : r.light));
    for (const Role &r : kZq)
        m_zq.insert(QString::fromLatin1(r.name), QColor::fromRgba(m_dark ? r.dark : r.light));
}

void Theme::rebuildType() {
    for (const TypeRole &t : kType) {
        QFont font(fontFamily());
        font.setPixelSize(int(std::lround(t.size * m_textScale)));
        font.setWeight(QFont::Weight(t.weight));
        font.setLetterSpacing(QFont::AbsoluteSpacing, t.letterSpacing);
        m_type.insert(QString::fromLatin1(t.name), font);
    }
}

} // namespace orvi
