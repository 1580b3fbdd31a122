#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvi {

enum class Brightness { Light, Dark };

// Something that travels with a theme and blends when the theme animates.
class ThemeExtension {
public:
    virtual ~ThemeExtension() = default;
    virtual std::shared_ptr<const ThemeExtension> lerp(const ThemeExtension *other, double t) const = 0;
};

// The eleven semantic colours, in blending order.
class ZqColors : public ThemeExtension {
public:
    enum Role {
        Brand,
        OnHero,
        OnHeroMuted,
        Hairline,
        Danger,
        Warning,
        Success,
        Info,
        ScoreHigh,
        ScoreMid,
        ScoreLow
    };
    static constexpr int kCount = 11;
    static const char *const kNames[kCount];

    std::array<QRgb, kCount> colors{};

    static const ZqColors &light();
    static const ZqColors &dark();
    QColor operator[](Role role) const { return QColor::fromRgba(colors[role]); }

    // Every channel moves linearly toward the other set; anything else leaves these colours as they are.
    std::shared_ptr<const ThemeExtension> lerp(const ThemeExtension *other, double t) const override;
    ZqColors blended(const ZqColors &other, double t) const;
};

// The motion value: the standard short transition. It switches with the theme, never blends.
class ZqMotion : public ThemeExtension {
public:
    std::chrono::milliseconds fast{150};
    std::shared_ptr<const ThemeExtension> lerp(const ThemeExtension *, double) const override;
};

// A shadow as the painted shadow item draws it.
struct BoxShadowSpec {
    QColor color;
    double dx = 0;
    double dy = 0;
    double blur = 0;
};

// The brand glow: teal at the given opacity, 10 down, blur 30.
std::vector<BoxShadowSpec> glow(double opacity);

// One complete theme.
struct ThemeData {
    Brightness brightness = Brightness::Light;
    QHash<QString, QRgb> scheme; // scheme roles by name
    QRgb windowBackground = 0;
    std::vector<std::shared_ptr<const ThemeExtension>> extensions;
};

// Pure: the same brightness always gives an equal theme.
ThemeData buildTheme(Brightness brightness);

// The window's media information as far as the theme needs it.
struct MediaInfo {
    bool disableAnimations = false;
};

// The lookups views make: never empty.
const ZqColors &zq(const ThemeData *theme);
ZqMotion motion(const ThemeData *theme);
std::chrono::milliseconds reduced(std::chrono::milliseconds duration, const MediaInfo *media);

// A colour blended channel by channel.
QRgb lerpArgb(QRgb from, QRgb to, double t);

} // namespace orvi
