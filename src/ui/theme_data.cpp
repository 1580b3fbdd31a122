/*
 * Builds the light and dark themes and the helpers that blend between them. buildTheme generates a
 * scheme from one seed, lays the brand roles over it and attaches the semantic colours and motion
 * values as extensions. lerpArgb mixes colours channel by channel; ZqColors blends all eleven
 * entries with it. zq and motion find an extension by its type.
 */
#include "theme_data.h"

#include "ui/color/scheme.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {
constexpr QRgb kSeed = 0xFF14B8A6;

struct BrandRole {
    const char *name;
    QRgb light;
    QRgb dark;
};
// The five roles that carry the brand replace the generated ones.
constexpr BrandRole kBrandRoles[] = {
    {"primary", 0xFF14B8A6, 0xFFA5B4FC},  {"secondary", 0xFF0D9488, 0xFFC4B5FD},
    {"tertiary", 0xFF06B6D4, 0xFFF0ABFC}, {"surface", 0xFFFFFFFF, 0xFF15152A},
    {"error", 0xFFEF4444, 0xFFFB7185},
};

// Lets each static set be written as one braced list of eleven values in Role order.
ZqColors make(std::array<QRgb, ZqColors::kCount> colors) {
    ZqColors z;
    z.colors = colors;
    return z;
}
} // namespace

// Indices match the Role enum; Theme uses these names as the keys of its QML semantic colour map.
const char *const ZqColors::kNames[kCount] = {"brand",     "onHero",   "onHeroMuted", "hairline",
                                              "danger",    "warning",  "success",     "info",
                                              "scoreHigh", "scoreMid", "scoreLow"};

const ZqColors &ZqColors::light() {
    static const ZqColors z = make({0xFF0D9488, 0xFFFFFFFF, 0xFFDDF3EF, 0x1A282859, 0xFFDC2626, 0xFFB45309,
                                    0xFF047857, 0xFF2563EB, 0xFF047857, 0xFFB45309, 0xFFDC2626});
    return z;
}

const ZqColors &ZqColors::dark() {
    static const ZqColors z = make({0xFFA5B4FC, 0xFFFFFFFF, 0xFFDDF3EF, 0x33FFFFFF, 0xFFFB7185, 0xFFFBBF24,
                                    0xFF34D399, 0xFF60A5FA, 0xFF34D399, 0xFFFBBF24, 0xFFFB7185});
    return z;
}

QRgb lerpArgb(QRgb from, QRgb to, double t) {
    // t is clamped to 0..1 and each channel is rounded: 0 to 255 at t = 0.5 gives 127.5, which
    // rounds to 128.
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0))); };
    return qRgba(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)),
                 mix(qAlpha(from), qAlpha(to)));
}

ZqColors ZqColors::blended(const ZqColors &other, double t) const {
    ZqColors out;
    for (int i = 0; i < kCount; ++i)
        out.colors[i] = lerpArgb(colors[i], other.colors[i], t);
    return out;
}

std::shared_ptr<const ThemeExtension> ZqColors::lerp(const ThemeExtension *other, double t) const {
    const auto *z = dynamic_cast<const ZqColors *>(other);
    // Any other extension type gives back an unblended copy of this set.
    if (!z) return std::make_shared<ZqColors>(*this);
    return std::make_shared<ZqColors>(blended(*z, t));
}

std::shared_ptr<const ThemeExtension> ZqMotion::lerp(const ThemeExtension *, double) const {
    return std::make_shared<ZqMotion>(*this);
}

std::vector<BoxShadowSpec> glow(double opacity) {
    QColor c = QColor::fromRgba(kSeed);
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return {{c, 0, 10, 30}};
}

ThemeData buildTheme(Brightness brightness) {
    const bool dark = brightness == Brightness::Dark;
    ThemeData theme;
    theme.brightness = brightness;
    const color::Scheme scheme = color::tonalSpot(kSeed, dark);
    for (color::Role role : color::allRoles()) {
        const std::string_view name = color::roleName(role);
        theme.scheme.insert(QString::fromLatin1(name.data(), qsizetype(name.size())), scheme[role]);
    }
    // The generated roles are already in the hash, so these inserts overwrite the five brand
    // names.
    for (const BrandRole &r : kBrandRoles)
        theme.scheme.insert(QString::fromLatin1(r.name), dark ? r.dark : r.light);
    theme.windowBackground = dark ? 0xFF0B0B14 : 0xFFF6F6FB;
    theme.extensions = {std::make_shared<ZqColors>(dark ? ZqColors::dark() : ZqColors::light()),
                        std::make_shared<ZqMotion>()};
    return theme;
}

const ZqColors &zq(const ThemeData *theme) {
    // The first extension of the matching type wins. A null theme, or one without it, gets the
    // light set.
    if (theme)
        for (const auto &e : theme->extensions)
            if (const auto *z = dynamic_cast<const ZqColors *>(e.get())) return *z;
    return ZqColors::light();
}

ZqMotion motion(const ThemeData *theme) {
    if (theme)
        for (const auto &e : theme->extensions)
            if (const auto *m = dynamic_cast<const ZqMotion *>(e.get())) return *m;
    return ZqMotion();
}

std::chrono::milliseconds reduced(std::chrono::milliseconds duration, const MediaInfo *media) {
    // A null media pointer leaves the duration as it is.
    return media && media->disableAnimations ? std::chrono::milliseconds(0) : duration;
}

} // namespace orvi
