#include "JsonText.h"

#include <cstdio>

#include "FileSystem/Paths.h"

namespace kolvar::cli {

namespace {

// U+10FF00 + byte in UTF-8: F4 8F BE|BF xx for the bytes 0x80..0xFF.
constexpr unsigned char standInLead[] = {0xF4, 0x8F};

std::string standIn(unsigned char byte)
{
    // For the byte 0xE9: U+10FFE9, encoded as F4 8F BF A9. Bytes 0x80..0xBF give BE as the third
    // byte, and 0xC0..0xFF give BF.
    const unsigned codePoint = 0x10FF00u + byte;
    std::string out(4, '\0');
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return out;
}

}  // namespace

nlohmann::ordered_json jsonText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = paths::utf8SequenceLength(bytes);
        if (length == 0) {
            text += standIn(static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

std::string dumpJson(const nlohmann::ordered_json& document)
{
    const std::string text = document.dump();
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The mask accepts BE and BF, the third bytes of U+10FF80..U+10FFFF, and the bound makes
        // sure all four bytes are there.
        const bool isStandIn = byte == standInLead[0] && i + 3 < text.size() &&
                               static_cast<unsigned char>(text[i + 1]) == standInLead[1] &&
                               (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
        if (!isStandIn) {
            out += text[i];
            continue;
        }
        const unsigned codePoint = ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                                   (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\udc%02x", codePoint & 0xFFu);
        out += escape;
        i += 3;
    }
    out += '\n';
    return out;
}

}  // namespace kolvar::cli
