/*
 * Maps change kinds and conflict reasons to their text forms, parses a kind back from text and
 * builds a change's id. A value outside an enum falls back to the first kind's text or to the
 * empty text.
 */
#include "Models/Change.h"

#include <array>

namespace kolvar {

std::string_view toText(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::add: return "add";
    case Change::Kind::update: return "update";
    case Change::Kind::remove: return "remove";
    case Change::Kind::conflict: return "conflict";
    }
    return "add";
}

std::string_view toText(Change::Winning winning)
{
    switch (winning) {
    case Change::Winning::none: return "";
    case Change::Winning::newer: return "newer";
    case Change::Winning::sameTime: return "sameTime";
    case Change::Winning::folder: return "folder";
    }
    return "";
}

std::optional<Change::Kind> changeKindFromText(std::string_view text)
{
    constexpr std::array kinds{Change::Kind::add, Change::Kind::update, Change::Kind::remove, Change::Kind::conflict};
    // Inverts toText by trying each kind, so the two stay consistent. Unknown text, including text
    // of another case, yields nothing.
    for (auto kind : kinds)
        if (toText(kind) == text) return kind;
    return std::nullopt;
}

std::string Change::id() const
{
    std::string text;
    text.reserve(path.size() + 16);
    text += toText(kind);
    text += ':';
    // Uses the Side overload of toText, so an id names the kind, the target side and the path.
    text += toText(target);
    text += ':';
    text += path;
    return text;
}

}  // namespace kolvar
