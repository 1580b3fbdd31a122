#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvi {

// Why a base address must not be used, or nullopt when it is fine: HTTPS anywhere,
// plain HTTP only to a loopback host, so the bearer token never crosses a network in the clear.
std::optional<QString> baseUrlProblem(const QString &baseUrl);

// The base address from, in order: "--api-base URL" / "--api-base=URL", ORVI_API_BASE, the built-in value.
QString chooseBaseUrl(const QStringList &arguments, const QString &environment, const QString &builtIn);

} // namespace orvi
