// The app's colour scheme: every dynamic-colour role derived from one seed colour with the tonal-spot
// variant at standard contrast, light or dark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvi::color {

enum class Role : uint8_t {
    PrimaryPaletteKeyColor,
    SecondaryPaletteKeyColor,
    TertiaryPaletteKeyColor,
    NeutralPaletteKeyColor,
    NeutralVariantPaletteKeyColor,
    Background,
    OnBackground,
    Surface,
    SurfaceDim,
    SurfaceBright,
    SurfaceContainerLowest,
    SurfaceContainerLow,
    SurfaceContainer,
    SurfaceContainerHigh,
    SurfaceContainerHighest,
    OnSurface,
    SurfaceVariant,
    OnSurfaceVariant,
    InverseSurface,
    InverseOnSurface,
    Outline,
    OutlineVariant,
    Shadow,
    Scrim,
    SurfaceTint,
    Primary,
    OnPrimary,
    PrimaryContainer,
    OnPrimaryContainer,
    InversePrimary,
    Secondary,
    OnSecondary,
    SecondaryContainer,
    OnSecondaryContainer,
    Tertiary,
    OnTertiary,
    TertiaryContainer,
    OnTertiaryContainer,
    Error,
    OnError,
    ErrorContainer,
    OnErrorContainer,
    PrimaryFixed,
    PrimaryFixedDim,
    OnPrimaryFixed,
    OnPrimaryFixedVariant,
    SecondaryFixed,
    SecondaryFixedDim,
    OnSecondaryFixed,
    OnSecondaryFixedVariant,
    TertiaryFixed,
    TertiaryFixedDim,
    OnTertiaryFixed,
    OnTertiaryFixedVariant,
};

inline constexpr std::size_t kRoleCount = static_cast<std::size_t>(Role::OnTertiaryFixedVariant) + 1;

// Every role, in declaration order.
std::span<const Role> allRoles();
// The lowerCamelCase name QML sees, e.g. "onPrimaryContainer".
std::string_view roleName(Role role);
std::optional<Role> roleFromName(std::string_view name);

struct Scheme {
    std::array<uint32_t, kRoleCount> argb{};

    uint32_t operator[](Role role) const { return argb[static_cast<std::size_t>(role)]; }
    uint32_t &operator[](Role role) { return argb[static_cast<std::size_t>(role)]; }
};

// Seed and results are opaque ARGB (0xAARRGGBB).
Scheme tonalSpot(uint32_t seedArgb, bool dark);

} // namespace orvi::color
