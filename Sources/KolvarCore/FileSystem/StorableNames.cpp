#include "FileSystem/StorableNames.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unicode/uchar.h>

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

constexpr std::string_view reservedCharacters = "\"*:<>?\\|";
// FAT and exFAT keep a name in at most 255 UTF-16 units.
constexpr std::size_t longestName = 255;

bool keepsUtf16Names(FileSystemKind kind) { return kind == FileSystemKind::fat || kind == FileSystemKind::exfat; }

// The UTF-16 units of a valid UTF-8 name: a four-byte sequence is a
// surrogate pair, every shorter one a single unit.
std::size_t utf16Units(std::string_view name)
{
    std::size_t units = 0;
    for (unsigned char byte : name) {
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

// The first fault of `name` other than a case twin, if any.
std::optional<UnstorableName> characterFault(FileSystemKind kind, std::string_view name)
{
    const auto fault = [&](UnstorableReason reason, std::string detail = {}) {
        return UnstorableName{std::string(name), reason, std::move(detail)};
    };
    if (keepsUtf16Names(kind) && !paths::isValidUtf8(name)) return fault(UnstorableReason::notUtf8);
    for (char c : name) {
        if (c > 0 && c < 0x20) return fault(UnstorableReason::controlCharacter, std::string(1, c));
        if (reservedCharacters.find(c) != std::string_view::npos) return fault(UnstorableReason::reservedCharacter, std::string(1, c));
    }
    if (name.ends_with('.')) return fault(UnstorableReason::trailingDot);
    if (name.ends_with(' ')) return fault(UnstorableReason::trailingSpace);
    if (keepsUtf16Names(kind) && utf16Units(name) > longestName) return fault(UnstorableReason::tooLong);
    return std::nullopt;
}

}  // namespace

std::u32string caseKey(std::string_view name)
{
    std::u32string key;
    key.reserve(name.size());
    while (!name.empty()) {
        const std::size_t length = paths::utf8SequenceLength(name);
        if (length == 0) {
            // Above every code point, so a stray byte never meets a character.
            key.push_back(0x110000 + static_cast<unsigned char>(name[0]));
            name.remove_prefix(1);
            continue;
        }
        const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(name[i])); };
        char32_t point = length == 1 ? byte(0)
                         : length == 2 ? (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F)
                         : length == 3 ? (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F)
                                       : (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
        key.push_back(point > 0xFFFF ? point : static_cast<char32_t>(u_foldCase(static_cast<UChar32>(point), U_FOLD_CASE_DEFAULT)));
        name.remove_prefix(length);
    }
    return key;
}

std::vector<UnstorableName> unstorableNames(FileSystemKind kind, const std::vector<std::string_view>& names,
                                            const std::vector<std::string_view>& kept)
{
    std::vector<UnstorableName> out;
    if (kind == FileSystemKind::other) return out;
    const std::set<std::string_view> keptNames(kept.begin(), kept.end());

    // The names that may be stored, grouped by their case key; a group's
    // first member is the one stored: a kept name, else the first in byte
    // order.
    struct Group {
        std::string_view stored;
        std::vector<std::string_view> others;
    };
    std::map<std::u32string, Group> groups;
    const auto join = [&](std::string_view name, bool isKept) {
        Group& group = groups[caseKey(name)];
        if (group.stored.empty()) group.stored = name;
        // A second kept name is storable too: the drive holds both.
        else if (!isKept) group.others.push_back(name);
    };
    // Kept names come first, so each group stores its kept name; the others
    // come in byte order.
    for (std::string_view name : keptNames) join(name, true);
    std::vector<std::string_view> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::string_view name : sorted) {
        if (keptNames.contains(name)) continue;
        if (auto fault = characterFault(kind, name)) out.push_back(std::move(*fault));
        else join(name, false);
    }
    for (const auto& [key, group] : groups)
        for (std::string_view twin : group.others)
            out.push_back({std::string(twin), UnstorableReason::caseTwin, std::string(group.stored)});
    std::sort(out.begin(), out.end(), [](const UnstorableName& a, const UnstorableName& b) { return a.name < b.name; });
    return out;
}

std::string_view toText(UnstorableReason reason)
{
    switch (reason) {
    case UnstorableReason::reservedCharacter: return "reservedCharacter";
    case UnstorableReason::controlCharacter: return "controlCharacter";
    case UnstorableReason::trailingDot: return "trailingDot";
    case UnstorableReason::trailingSpace: return "trailingSpace";
    case UnstorableReason::tooLong: return "tooLong";
    case UnstorableReason::notUtf8: return "notUtf8";
    case UnstorableReason::caseTwin: return "caseTwin";
    }
    return "reservedCharacter";
}

std::string unstorableText(FileSystemKind kind, UnstorableReason reason, std::string_view detail)
{
    std::string text = "can't be stored on " + std::string(toText(kind)) + ": ";
    switch (reason) {
    case UnstorableReason::reservedCharacter: return text + "'" + std::string(detail) + "'";
    case UnstorableReason::controlCharacter: {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", detail.empty() ? 0u : static_cast<unsigned char>(detail[0]));
        return text + "control character " + code;
    }
    case UnstorableReason::trailingDot: return text + "ends with a dot";
    case UnstorableReason::trailingSpace: return text + "ends with a space";
    case UnstorableReason::tooLong: return text + "longer than 255 UTF-16 units";
    case UnstorableReason::notUtf8: return text + "not UTF-8";
    case UnstorableReason::caseTwin: return text + "differs only in case from “" + std::string(detail) + "”";
    }
    return text;
}

}  // namespace kolvar
