/*
 * Converts Side to and from its stored texts "left" and "right"; any other text gives no side.
 */
#include "Models/Side.h"

namespace kolvar {

std::string_view toText(Side side) { return side == Side::left ? "left" : "right"; }

std::optional<Side> sideFromText(std::string_view text)
{
    if (text == "left") return Side::left;
    if (text == "right") return Side::right;
    return std::nullopt;
}

}  // namespace kolvar
