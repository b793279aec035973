#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/FileEntry.h"

namespace kolvar {

// The two-way baseline file: one JSON object whose keys are relative paths
// and whose values are {"size": integer, "modified": seconds since
// 2001-01-01 00:00:00 UTC with fraction, "modifiedNs": nanoseconds since the
// Unix epoch, "permissions": integer (st_mode & 07777), "isDirectory":
// boolean}. Written compact, keys in no particular order; extra keys in an
// entry are ignored when reading. Entries are written in byte order of their
// paths, so an unchanged tree gives an unchanged file.
//
// Files written before times were kept in nanoseconds have neither
// "modifiedNs" nor "permissions": their times are read from "modified" (a
// double, about a quarter of a microsecond off) and their permissions as 0.
// "modified" is still written, so that such older readers keep reading
// the file.
//
// File names need not be UTF-8, but JSON text must be. A path that is valid
// UTF-8 is its own key. Any other path is written as U+0000 (which no path
// can hold) followed by the path with "%" and every byte outside valid UTF-8
// sequences written as "%" and two upper-case hex digits; reading reverses
// it, so every path comes back byte for byte.
class BaselineFile {
public:
    using Item = Tree::value_type;

    static std::string encode(const Tree& tree);
    // The same for the entries `items` points to, given in any order; spares
    // building a tree only to write it.
    static std::string encode(std::vector<const Item*> items);
    // The tree, or none when the text is not a JSON object of that form.
    static std::optional<Tree> decode(std::string_view text);
    // The same, and how far its times may lie from the times they were
    // taken from (see Comparison::baselinePrecision).
    static std::optional<Tree> decode(std::string_view text, TimeTolerance& precision);
    // The precision of times read from "modified" alone.
    static constexpr TimeTolerance secondsPrecision = std::chrono::microseconds(1);

    static std::string encodeKey(std::string_view path);
    static std::optional<std::string> decodeKey(std::string_view key);
};

}  // namespace kolvar
