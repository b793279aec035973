#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Models/Side.h"

namespace kolvar {

// One step of a plan. `target` is the side whose folder is modified; the
// other side is the source of whatever is copied.
struct Change {
    enum class Kind { add, update, remove, conflict };
    // Why a conflict's source copy wins, so that a preview can say which
    // copy stays under the name and which is kept beside it under its
    // conflict name: the source's copy is the newer one, the two copies
    // have the same time (the left one wins), or the source is a folder
    // (the file steps aside). `none` for every other kind of change.
    enum class Winning { none, newer, sameTime, folder };

    Kind kind = Kind::add;
    std::string path;
    Side target = Side::right;
    bool isDirectory = false;
    // Bytes the change is expected to copy: the source entry's size for add,
    // update and conflict (0 for directories), 0 for remove and for an update
    // of permissions only.
    std::int64_t bytes = 0;
    Winning winning = Winning::none;
    // An update whose item is the same on both sides but for its permission
    // bits: they are set on the target's item (and, run as root, its owner
    // and group) from the source's, and nothing is copied.
    bool permissionsOnly = false;

    Side source() const { return other(target); }
    // kind + ":" + target + ":" + path, e.g. "update:right:Docs/report.txt".
    std::string id() const;

    friend bool operator==(const Change&, const Change&) = default;
};

std::string_view toText(Change::Kind kind);
std::optional<Change::Kind> changeKindFromText(std::string_view text);
// "newer", "sameTime", "folder"; "" for none.
std::string_view toText(Change::Winning winning);

}  // namespace kolvar
