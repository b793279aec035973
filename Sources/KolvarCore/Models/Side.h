#pragma once

#include <optional>
#include <string_view>

namespace kolvar {

// The two sides of a pair: the source folder is the left side, the
// destination folder the right side. The texts are stored and used in ids.
enum class Side { left, right };

constexpr Side other(Side side) { return side == Side::left ? Side::right : Side::left; }

std::string_view toText(Side side);
std::optional<Side> sideFromText(std::string_view text);

}  // namespace kolvar
