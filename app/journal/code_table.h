#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

// The journal's file names kinds, states and headings by fixed codes ("DEPOT", "A_VERIFIER"): a table
// of pairs read both ways.
namespace code_table {

template <typename E, std::size_t N> QString codeOf(const std::array<std::pair<E, const char*>, N>& codes, E value)
{
    for (const auto& [known, code] : codes)
        if (known == value)
            return QString::fromLatin1(code);
    return QString();
}

template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char*>, N>& codes, const QString& code)
{
    for (const auto& [known, text] : codes)
        if (code == QLatin1String(text))
            return known;
    return std::nullopt;
}

}
