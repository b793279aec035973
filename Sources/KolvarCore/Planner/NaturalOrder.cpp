#include "Planner/NaturalOrder.h"

#include <cstdint>
#include <unicode/uchar.h>

namespace kolvar::planning {

namespace {

// Key bytes. Digits only ever appear inside a number, so the digit marker
// can reuse the byte of "0": numbers then sort where digits would, after
// spaces and most punctuation and before letters. No file name holds a NUL,
// which leaves it free to stand for "/".
constexpr char separatorByte = '\0';
constexpr char numberMarker = '0';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits as: marker, count of significant digits, the significant
// digits. Longer numbers have more significant digits and so sort later;
// equal counts compare digit by digit. Leading zeros are dropped, so "007"
// and "7" give the same key. A count takes one byte below 255 (a file name
// holds at most 255 bytes); beyond that the byte 255 is followed by the
// count in four bytes, high first.
char* writeNumber(char* out, std::string_view path, std::size_t& index)
{
    std::size_t end = index;
    while (end < path.size() && isDigit(path[end])) ++end;
    std::size_t first = index;
    while (first < end && path[first] == '0') ++first;
    const std::size_t count = end - first;
    *out++ = numberMarker;
    if (count < 255) {
        *out++ = static_cast<char>(count);
    } else {
        *out++ = static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<char>((count >> shift) & 0xFF);
    }
    for (std::size_t at = first; at < end; ++at) *out++ = path[at];
    index = end;
    return out;
}

// Decodes one well-formed UTF-8 sequence at `index`; gives its length, or 0
// when the bytes there are not one.
std::size_t decodeUtf8(std::string_view text, std::size_t index, UChar32& codePoint)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    std::size_t length;
    UChar32 value;
    UChar32 smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (index + length > text.size()) return 0;
    for (std::size_t offset = 1; offset < length; ++offset) {
        const unsigned char next = byte(index + offset);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

char* writeUtf8(char* out, UChar32 codePoint)
{
    const auto put = [&](unsigned value) { *out++ = static_cast<char>(value); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// Writes the folded form of the non-ASCII character at `index` and moves
// `index` past it.
char* writeWideCharacter(char* out, std::string_view path, std::size_t& index)
{
    UChar32 codePoint = 0;
    const std::size_t length = decodeUtf8(path, index, codePoint);
    if (length == 0) {
        *out++ = path[index++];
        return out;
    }
    index += length;
    // Simple case folding is a fixed Unicode table: no locale is consulted.
    return writeUtf8(out, u_foldCase(codePoint, U_FOLD_CASE_DEFAULT));
}

// Writes the key of `path` to `out`, which has room for
// keyBound(path.size()) bytes; gives the end of what it wrote.
char* writeKey(char* out, std::string_view path)
{
    std::size_t index = 0;
    while (index < path.size()) {
        const char c = path[index];
        if (isDigit(c)) {
            out = writeNumber(out, path, index);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            out = writeWideCharacter(out, path, index);
        } else {
            *out++ = c == '/' ? separatorByte : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            ++index;
        }
    }
    return out;
}

// The most bytes a key can take: a one-digit number grows to three bytes
// (a longer one by less), and simple folding never makes a character more
// than one and a half times as long.
std::size_t keyBound(std::size_t pathLength) { return 3 * pathLength + 8; }

}  // namespace

void appendNaturalSortKey(std::string& key, std::string_view path)
{
    const std::size_t start = key.size();
    key.resize(start + keyBound(path.size()));
    char* end = writeKey(key.data() + start, path);
    key.resize(static_cast<std::size_t>(end - key.data()));
}

std::string naturalSortKey(std::string_view path)
{
    std::string key;
    key.reserve(path.size() + 8);
    appendNaturalSortKey(key, path);
    return key;
}

bool naturalLess(std::string_view left, std::string_view right)
{
    const std::string leftKey = naturalSortKey(left);
    const std::string rightKey = naturalSortKey(right);
    if (leftKey != rightKey) return leftKey < rightKey;
    return left < right;
}

}  // namespace kolvar::planning
