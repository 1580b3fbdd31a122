/*
 * Turns one seed colour into a full scheme: tonalSpot builds six tonal palettes, five from the
 * seed's hue and a fixed red one for errors, then asks a ToneResolver for every role's tone and
 * looks that tone up in the role's own palette. How each role gets its tone comes from its Rule in
 * kRoles, a table indexed by Role and checked at compile time for size and order. The resolver
 * works tones out on demand and remembers them, so a role first resolves the role it is drawn on,
 * and a paired role reaches the same answer as its partner. The palettes it points to must outlive
 * it.
 */
#include "scheme.h"

#include "color_math.h"
#include "contrast.h"
#include "hct.h"
#include "tonal_palette.h"

#include <algorithm>
#include <cmath>

namespace orvi::color {

namespace {

// The order must match the palettes array built in tonalSpot, which both tonalSpot and
// ToneResolver index by this value.
enum class PaletteId : uint8_t { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };
// Size of the palette arrays; must equal the number of PaletteId values.
constexpr std::size_t kPaletteCount = 6;

// Which member of a tone pair sits closer to the background's tone.
enum class Polarity : uint8_t { Nearer, Farther, Lighter, Darker };

// Two roles whose tones must stay at least `delta` apart, e.g. a container and the accent drawn on it.
struct TonePair {
    Role a;
    Role b;
    double delta;
    Polarity polarity; // says where `a` goes
    bool stayTogether; // leaving the 50s moves both, not just the farther one
};

// None keeps the rule's own tone; HighestSurface means SurfaceDim in light schemes and
// SurfaceBright in dark ones; Role means backdropRole.
enum class Backdrop : uint8_t { None, HighestSurface, Role };

constexpr double kKeyColorTone = -1; // the palette's key colour tone stands in

// How one role gets its tone. light and dark are tones from 0 to 100, or kKeyColorTone to take the
// key colour's tone; a rule with a pair goes through the pair logic, one with a backdrop is moved
// until it meets contrast against it, and the rest keep their tone as given.
struct Rule {
    PaletteId palette;
    double light;
    double dark;
    // Marks tones that content is drawn on; contrastedTone keeps such tones out of the 50 to 59
    // band.
    bool isBackground = false;
    Backdrop backdrop = Backdrop::None;
    // Read only when backdrop is Backdrop::Role.
    Role backdropRole = Role::Background;
    // When set, contrastedTone makes the tone hold against this role as well as against the first
    // backdrop.
    std::optional<Role> secondBackdrop = std::nullopt;
    double contrast = 1; // least ratio against the backdrop at standard contrast
    std::optional<TonePair> pair = std::nullopt;
};

// One table row; the name is what roleName returns and what roleFromName matches exactly.
struct RoleEntry {
    Role role;
    std::string_view name;
    Rule rule;
};

using P = PaletteId;
using R = Role;

// Key-colour roles show the palette's key colour tone unchanged, in light and dark alike.
constexpr Rule key(PaletteId palette) {
    return {.palette = palette, .light = kKeyColorTone, .dark = kKeyColorTone};
}

// Surfaces take fixed neutral tones and have no backdrop, so they never wait on another role.
constexpr Rule surface(double light, double dark) {
    return {.palette = P::Neutral, .light = light, .dark = dark, .isBackground = true};
}

// Text and icons on another role.
constexpr Rule on(PaletteId palette, double light, double dark, Role backdrop, double contrast) {
    return {.palette = palette,
            .light = light,
            .dark = dark,
            .backdrop = Backdrop::Role,
            .backdropRole = backdrop,
            .contrast = contrast};
}

// Text and icons on whichever surface is the most contrasting one for the brightness.
constexpr Rule onSurfaces(PaletteId palette, double light, double dark, double contrast) {
    return {.palette = palette,
            .light = light,
            .dark = dark,
            .backdrop = Backdrop::HighestSurface,
            .contrast = contrast};
}

// An accent and its container, kept ten tones apart with the container nearer the surface.
constexpr Rule accent(PaletteId palette, double light, double dark, double contrast, Role container,
                      Role accent) {
    // Both members of a pair carry the same TonePair, so each resolves it with the same inputs and
    // takes its own side; the contrast each side must meet is read from that side's own rule.
    return {.palette = palette,
            .light = light,
            .dark = dark,
            .isBackground = true,
            .backdrop = Backdrop::HighestSurface,
            .contrast = contrast,
            .pair = TonePair{container, accent, 10, Polarity::Nearer, false}};
}

// Fixed roles keep one tone in light and dark; the plain one is the lighter of its pair.
constexpr Rule fixed(PaletteId palette, double tone, Role fixedRole, Role dimRole) {
    // With polarity Lighter the fixed role is the nearer one in light schemes and the farther one
    // in dark schemes, which makes it the lighter of the two either way; stayTogether moves both
    // when the farther one lands in the 50s.
    return {.palette = palette,
            .light = tone,
            .dark = tone,
            .isBackground = true,
            .backdrop = Backdrop::HighestSurface,
            .contrast = 1,
            .pair = TonePair{fixedRole, dimRole, 10, Polarity::Lighter, true}};
}

// Text on fixed colours must read on both the fixed and the dim variant, so the dim one is the
// backdrop and the fixed one the second backdrop.
constexpr Rule onFixed(PaletteId palette, double tone, Role fixedRole, Role dimRole, double contrast) {
    return {.palette = palette,
            .light = tone,
            .dark = tone,
            .backdrop = Backdrop::Role,
            .backdropRole = dimRole,
            .secondBackdrop = fixedRole,
            .contrast = contrast};
}

// Rows must stay in Role order: rules, names and palettes are all found by indexing this array
// with a Role's value.
constexpr RoleEntry kRoles[] = {
    {R::PrimaryPaletteKeyColor, "primaryPaletteKeyColor", key(P::Primary)},
    {R::SecondaryPaletteKeyColor, "secondaryPaletteKeyColor", key(P::Secondary)},
    {R::TertiaryPaletteKeyColor, "tertiaryPaletteKeyColor", key(P::Tertiary)},
    {R::NeutralPaletteKeyColor, "neutralPaletteKeyColor", key(P::Neutral)},
    {R::NeutralVariantPaletteKeyColor, "neutralVariantPaletteKeyColor", key(P::NeutralVariant)},
    {R::Background, "background", surface(98, 6)},
    {R::OnBackground, "onBackground", on(P::Neutral, 10, 90, R::Background, 3)},
    {R::Surface, "surface", surface(98, 6)},
    {R::SurfaceDim, "surfaceDim", surface(87, 6)},
    {R::SurfaceBright, "surfaceBright", surface(98, 24)},
    {R::SurfaceContainerLowest, "surfaceContainerLowest", surface(100, 4)},
    {R::SurfaceContainerLow, "surfaceContainerLow", surface(96, 10)},
    {R::SurfaceContainer, "surfaceContainer", surface(94, 12)},
    {R::SurfaceContainerHigh, "surfaceContainerHigh", surface(92, 17)},
    {R::SurfaceContainerHighest, "surfaceContainerHighest", surface(90, 22)},
    {R::OnSurface, "onSurface", onSurfaces(P::Neutral, 10, 90, 7)},
    {R::SurfaceVariant,
     "surfaceVariant",
     {.palette = P::NeutralVariant, .light = 90, .dark = 30, .isBackground = true}},
    {R::OnSurfaceVariant, "onSurfaceVariant", onSurfaces(P::NeutralVariant, 30, 80, 4.5)},
    {R::InverseSurface, "inverseSurface", {.palette = P::Neutral, .light = 20, .dark = 90}},
    {R::InverseOnSurface, "inverseOnSurface", on(P::Neutral, 95, 20, R::InverseSurface, 7)},
    {R::Outline, "outline", onSurfaces(P::NeutralVariant, 50, 60, 3)},
    {R::OutlineVariant, "outlineVariant", onSurfaces(P::NeutralVariant, 80, 30, 1)},
    {R::Shadow, "shadow", {.palette = P::Neutral, .light = 0, .dark = 0}},
    {R::Scrim, "scrim", {.palette = P::Neutral, .light = 0, .dark = 0}},
    {R::SurfaceTint, "surfaceTint", {.palette = P::Primary, .light = 40, .dark = 80, .isBackground = true}},
    {R::Primary, "primary", accent(P::Primary, 40, 80, 4.5, R::PrimaryContainer, R::Primary)},
    {R::OnPrimary, "onPrimary", on(P::Primary, 100, 20, R::Primary, 7)},
    {R::PrimaryContainer, "primaryContainer", accent(P::Primary, 90, 30, 1, R::PrimaryContainer, R::Primary)},
    {R::OnPrimaryContainer, "onPrimaryContainer", on(P::Primary, 30, 90, R::PrimaryContainer, 4.5)},
    {R::InversePrimary, "inversePrimary", on(P::Primary, 80, 40, R::InverseSurface, 4.5)},
    {R::Secondary, "secondary", accent(P::Secondary, 40, 80, 4.5, R::SecondaryContainer, R::Secondary)},
    {R::OnSecondary, "onSecondary", on(P::Secondary, 100, 20, R::Secondary, 7)},
    {R::SecondaryContainer, "secondaryContainer",
     accent(P::Secondary, 90, 30, 1, R::SecondaryContainer, R::Secondary)},
    {R::OnSecondaryContainer, "onSecondaryContainer", on(P::Secondary, 30, 90, R::SecondaryContainer, 4.5)},
    {R::Tertiary, "tertiary", accent(P::Tertiary, 40, 80, 4.5, R::TertiaryContainer, R::Tertiary)},
    {R::OnTertiary, "onTertiary", on(P::Tertiary, 100, 20, R::Tertiary, 7)},
    {R::TertiaryContainer, "tertiaryContainer",
     accent(P::Tertiary, 90, 30, 1, R::TertiaryContainer, R::Tertiary)},
    {R::OnTertiaryContainer, "onTertiaryContainer", on(P::Tertiary, 30, 90, R::TertiaryContainer, 4.5)},
    {R::Error, "error", accent(P::Error, 40, 80, 4.5, R::ErrorContainer, R::Error)},
    {R::OnError, "onError", on(P::Error, 100, 20, R::Error, 7)},
    {R::ErrorContainer, "errorContainer", accent(P::Error, 90, 30, 1, R::ErrorContainer, R::Error)},
    {R::OnErrorContainer, "onErrorContainer", on(P::Error, 30, 90, R::ErrorContainer, 4.5)},
    {R::PrimaryFixed, "primaryFixed", fixed(P::Primary, 90, R::PrimaryFixed, R::PrimaryFixedDim)},
    {R::PrimaryFixedDim, "primaryFixedDim", fixed(P::Primary, 80, R::PrimaryFixed, R::PrimaryFixedDim)},
    {R::OnPrimaryFixed, "onPrimaryFixed", onFixed(P::Primary, 10, R::PrimaryFixed, R::PrimaryFixedDim, 7)},
    {R::OnPrimaryFixedVariant, "onPrimaryFixedVariant",
     onFixed(P::Primary, 30, R::PrimaryFixed, R::PrimaryFixedDim, 4.5)},
    {R::SecondaryFixed, "secondaryFixed", fixed(P::Secondary, 90, R::SecondaryFixed, R::SecondaryFixedDim)},
    {R::SecondaryFixedDim, "secondaryFixedDim",
     fixed(P::Secondary, 80, R::SecondaryFixed, R::SecondaryFixedDim)},
    {R::OnSecondaryFixed, "onSecondaryFixed",
     onFixed(P::Secondary, 10, R::SecondaryFixed, R::SecondaryFixedDim, 7)},
    {R::OnSecondaryFixedVariant, "onSecondaryFixedVariant",
     onFixed(P::Secondary, 30, R::SecondaryFixed, R::SecondaryFixedDim, 4.5)},
    {R::TertiaryFixed, "tertiaryFixed", fixed(P::Tertiary, 90, R::TertiaryFixed, R::TertiaryFixedDim)},
    {R::TertiaryFixedDim, "tertiaryFixedDim", fixed(P::Tertiary, 80, R::TertiaryFixed, R::TertiaryFixedDim)},
    {R::OnTertiaryFixed, "onTertiaryFixed",
     onFixed(P::Tertiary, 10, R::TertiaryFixed, R::TertiaryFixedDim, 7)},
    {R::OnTertiaryFixedVariant, "onTertiaryFixedVariant",
     onFixed(P::Tertiary, 30, R::TertiaryFixed, R::TertiaryFixedDim, 4.5)},
};

// Exactly one row per role.
static_assert(std::size(kRoles) == kRoleCount);

// True only if row i holds the Role whose value is i, which ruleOf and roleName rely on.
constexpr bool rolesInOrder() {
    for (std::size_t i = 0; i < kRoleCount; ++i)
        if (static_cast<std::size_t>(kRoles[i].role) != i) return false;
    return true;
}
static_assert(rolesInOrder(), "kRoles is indexed by Role");

// Built at compile time from the table; given the order check, it lists roles in declaration
// order.
constexpr std::array<Role, kRoleCount> kAllRoles = [] {
    std::array<Role, kRoleCount> roles{};
    for (std::size_t i = 0; i < kRoleCount; ++i)
        roles[i] = kRoles[i].role;
    return roles;
}();

// Direct indexing, valid because of the order check above.
const Rule &ruleOf(Role role) {
    return kRoles[static_cast<std::size_t>(role)].rule;
}

// Works out each role's tone once, following its backdrops and pair partners as needed.
class ToneResolver {
public:
    // palettes is indexed by PaletteId; the palettes pointed to must outlive the resolver.
    ToneResolver(bool dark, const std::array<const TonalPalette *, kPaletteCount> &palettes)
        : m_dark(dark), m_palettes(palettes) {}

    // Resolves each role at most once per resolver and returns the cached tone after that. The
    // flag is set only after resolve returns, so a rule whose backdrop chain led back to itself
    // would recurse without end; each chain in the table ends at a role with no backdrop.
    double tone(Role role) {
        const auto index = static_cast<std::size_t>(role);
        if (!m_known[index]) {
            m_tones[index] = resolve(role);
            m_known[index] = true;
        }
        return m_tones[index];
    }

private:
    const TonalPalette &paletteOf(const Rule &rule) const {
        return *m_palettes[static_cast<std::size_t>(rule.palette)];
    }

    // Starting tone for the current brightness; the -1 marker is replaced by the tone of the
    // palette's key colour.
    double initialTone(Role role) const {
        const Rule &rule = ruleOf(role);
        const double tone = m_dark ? rule.dark : rule.light;
        return tone == kKeyColorTone ? paletteOf(rule).keyColor().tone() : tone;
    }

    Role backdropOf(const Rule &rule) const {
        // Light schemes measure against SurfaceDim and dark ones against SurfaceBright.
        if (rule.backdrop == Backdrop::HighestSurface) return m_dark ? Role::SurfaceBright : Role::SurfaceDim;
        return rule.backdropRole;
    }

    // Pair membership wins over the backdrop: a paired role never reaches contrastedTone, so its
    // isBackground and secondBackdrop are not read.
    double resolve(Role role) {
        const Rule &rule = ruleOf(role);
        if (rule.pair) return pairedTone(role, *rule.pair, tone(backdropOf(rule)));
        if (rule.backdrop == Backdrop::None) return initialTone(role);
        return contrastedTone(role, rule);
    }

    // The tone that meets the ratio against the backdrop, moved only if the initial one falls short.
    double meetRatio(double initial, double backdropTone, double ratio) const {
        // When the initial tone falls short, foregroundTone picks the replacement from the
        // backdrop and ratio alone, discarding the initial tone.
        return ratioOfTones(backdropTone, initial) >= ratio ? initial : foregroundTone(backdropTone, ratio);
    }

    // Resolves both members from the same backdrop tone and returns the caller's one; the
    // partner's own call repeats these steps and gets the matching tone. Each member first meets
    // its own contrast, then the gap is enforced, then the 50s are left.
    double pairedTone(Role role, const TonePair &pair, double backdropTone) {
        // Nearer always puts a on the surface side; Lighter and Darker put it there only when the
        // surface has that lightness, so Lighter makes a the lighter tone, and Darker the darker,
        // in both brightnesses.
        const bool aIsNearer = pair.polarity == Polarity::Nearer ||
                               (pair.polarity == Polarity::Lighter && !m_dark) ||
                               (pair.polarity == Polarity::Darker && m_dark);
        const Role nearer = aIsNearer ? pair.a : pair.b;
        const Role farther = aIsNearer ? pair.b : pair.a;
        // Away from the surface: darker on light schemes, lighter on dark ones.
        const double direction = m_dark ? 1.0 : -1.0;
        const double delta = pair.delta;

        double nearTone = meetRatio(initialTone(nearer), backdropTone, ruleOf(nearer).contrast);
        double farTone = meetRatio(initialTone(farther), backdropTone, ruleOf(farther).contrast);

        // The gap is measured along direction, so a farther tone on the wrong side of the nearer
        // one counts as negative. Light scheme example: near 5 and far 4 give a gap of 1, far
        // becomes clamp(-5) = 0, the gap is still only 5, so near is pushed to 10.
        if ((farTone - nearTone) * direction < delta) {
            farTone = std::clamp(nearTone + delta * direction, 0.0, 100.0);
            if ((farTone - nearTone) * direction < delta)
                nearTone = std::clamp(farTone - delta * direction, 0.0, 100.0);
        }

        // Tones 50 to 59 contrast poorly with both black and white text: step out of them.
        auto leaveMiddle = [&] {
            // Dark scheme: near goes to 60 and far to at least 70. Light scheme: near goes to 49
            // and far to at most 39, so the gap of ten is kept.
            if (direction > 0) {
                nearTone = 60;
                farTone = std::max(farTone, nearTone + delta * direction);
            } else {
                nearTone = 49;
                farTone = std::min(farTone, nearTone + delta * direction);
            }
        };
        // A nearer tone in the 50s moves the whole pair; a farther one moves the pair only with
        // stayTogether, otherwise just the farther tone jumps to 60 or 49, which is always further
        // from the nearer tone, so the gap only grows.
        if (50 <= nearTone && nearTone < 60) {
            leaveMiddle();
        } else if (50 <= farTone && farTone < 60) {
            if (pair.stayTogether)
                leaveMiddle();
            else
                farTone = direction > 0 ? 60 : 49;
        }
        return role == nearer ? nearTone : farTone;
    }

    // Used for roles that have a backdrop and no pair.
    double contrastedTone(Role role, const Rule &rule) {
        const double backdropTone = tone(backdropOf(rule));
        const double ratio = rule.contrast;
        double answer = meetRatio(initialTone(role), backdropTone, ratio);

        // A background tone in 50 to 59 goes to 49 when 49 still meets the ratio against the
        // backdrop, otherwise to 60.
        if (rule.isBackground && 50 <= answer && answer < 60)
            answer = ratioOfTones(49, backdropTone) >= ratio ? 49 : 60;

        if (!rule.secondBackdrop) return answer;

        // On two backdrops (fixed and fixed-dim) the tone has to hold against both.
        const double first = backdropTone;
        const double second = tone(*rule.secondBackdrop);
        const double upper = std::max(first, second);
        const double lower = std::min(first, second);
        // The answer already holds against both backdrops, so it is kept.
        if (ratioOfTones(upper, answer) >= ratio && ratioOfTones(lower, answer) >= ratio) return answer;

        // A lighter tone must clear the lighter backdrop and a darker one the darker backdrop; a
        // negative result is treated as no such tone.
        const double lightOption = lighterTone(upper, ratio);
        const double darkOption = darkerTone(lower, ratio);
        // If either backdrop prefers light text, take the lighter option, or white when there is
        // none; otherwise take whichever option exists, the darker one when both do, and black
        // when neither does.
        if (tonePrefersLightForeground(first) || tonePrefersLightForeground(second))
            return lightOption < 0 ? 100 : lightOption;
        if ((lightOption < 0) != (darkOption < 0)) return lightOption < 0 ? darkOption : lightOption;
        return darkOption < 0 ? 0 : darkOption;
    }

    bool m_dark;
    std::array<const TonalPalette *, kPaletteCount> m_palettes;
    // Cached tones by Role value, meaningful only where m_known is set.
    std::array<double, kRoleCount> m_tones{};
    std::array<bool, kRoleCount> m_known{};
};

} // namespace

// A view of the compile-time array, valid for the whole run.
std::span<const Role> allRoles() {
    return kAllRoles;
}

std::string_view roleName(Role role) {
    return kRoles[static_cast<std::size_t>(role)].name;
}

// Linear, case-sensitive search over every row; an unknown name gives nullopt.
std::optional<Role> roleFromName(std::string_view name) {
    for (const RoleEntry &entry : kRoles)
        if (entry.name == name) return entry.role;
    return std::nullopt;
}

// Only the seed's hue is used, with fixed chromas below, so seeds that share a hue give the same
// scheme. The palettes are rebuilt on every call.
Scheme tonalSpot(uint32_t seedArgb, bool dark) {
    const Hct source = Hct::fromArgb(seedArgb);
    const double hue = source.hue();
    const TonalPalette primary = TonalPalette::fromHueAndChroma(hue, 36);
    const TonalPalette secondary = TonalPalette::fromHueAndChroma(hue, 16);
    // Tertiary uses the hue 60 degrees on from the seed's.
    const TonalPalette tertiary = TonalPalette::fromHueAndChroma(sanitizeDegrees(hue + 60), 24);
    const TonalPalette neutral = TonalPalette::fromHueAndChroma(hue, 6);
    const TonalPalette neutralVariant = TonalPalette::fromHueAndChroma(hue, 8);
    // The same red for every seed, so it is worked out once.
    static const TonalPalette error = TonalPalette::fromHueAndChroma(25, 84);

    // Order follows PaletteId; the pointers refer to locals and the static, all of which outlive
    // the resolver.
    const std::array<const TonalPalette *, kPaletteCount> palettes = {&primary, &secondary,      &tertiary,
                                                                      &neutral, &neutralVariant, &error};
    ToneResolver resolver(dark, palettes);
    Scheme scheme;
    // Rows are visited in table order, but a role may already have been resolved as another role's
    // backdrop or partner; the cache returns the same tone either way.
    for (const RoleEntry &entry : kRoles) {
        const TonalPalette &palette = *palettes[static_cast<std::size_t>(entry.rule.palette)];
        // palette.tone solves for the colour with the palette's hue and chroma at this tone.
        scheme[entry.role] = palette.tone(resolver.tone(entry.role));
    }
    return scheme;
}

} // namespace orvi::color
