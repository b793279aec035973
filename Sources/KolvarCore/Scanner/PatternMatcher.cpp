/*
 * Excludes items by matching their name or relative path against a list of patterns. The
 * constructor strips each pattern of blanks, sorts it into a literal, prefix, suffix or general
 * shape, and builds a first-byte table when every name rule is a literal or a non-empty prefix.
 * isExcluded checks that table first, then tries the rules in order. Only general rules reach
 * fnmatch, run under a UTF-8 locale set for the calling thread and restored afterwards.
 */
#include "Scanner/PatternMatcher.h"

#include <clocale>
#include <fnmatch.h>
#include <locale.h>

#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

// Length of the blank (tab or Unicode space separator) that starts `text`, or 0.
std::size_t leadingBlank(std::string_view text)
{
    if (text.empty()) return 0;
    // Reads bytes as unsigned and gives 0 past the end, so a cut-off multi-byte sequence at the
    // end of the text never counts as a blank.
    const auto b = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    if (b(0) == 0x09 || b(0) == 0x20) return 1;
    if (b(0) == 0xC2 && b(1) == 0xA0) return 2;                                  // U+00A0
    if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                  // U+1680
    if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xAF) && b(2) >= 0x80) return 3;  // U+2000..200A, U+202F
    if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                  // U+205F
    if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                  // U+3000
    return 0;
}

// Length of the blank that ends `text`, or 0.
std::size_t trailingBlank(std::string_view text)
{
    // Tries the 1-, 2- and 3-byte suffixes, the lengths leadingBlank can return; requiring an
    // exact length match means the blank ends exactly at the text's end.
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        if (leadingBlank(text.substr(text.size() - length)) == length) return length;
    }
    return 0;
}

// The character rules fnmatch follows come from the locale: under "C" a "?"
// matches one byte, so "caf?" would not exclude "café". Names are UTF-8
// whatever the process's locale, so patterns are matched under a UTF-8 one.
locale_t utf8Locale()
{
    // Built once per process; if newlocale fails it is null, and matches then leaves the thread's
    // locale as it is.
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

bool hasSpecial(std::string_view text)
{
    // A backslash counts as special so that an escaped character is left to fnmatch rather than
    // compared literally.
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

}  // namespace

std::string_view PatternMatcher::stripBlanks(std::string_view pattern)
{
    while (std::size_t n = leadingBlank(pattern)) pattern.remove_prefix(n);
    while (std::size_t n = trailingBlank(pattern)) pattern.remove_suffix(n);
    return pattern;
}

PatternMatcher::PatternMatcher(const std::vector<std::string>& patterns)
{
    for (const std::string& raw : patterns) {
        std::string_view pattern = stripBlanks(raw);
        if (pattern.empty()) continue;
        const bool wholePath = pattern.find('/') != std::string_view::npos;
        // For example "build" becomes a literal, "tmp*" the prefix "tmp", "*.log" the suffix
        // ".log", and "a*b" or "**" general; "*" alone becomes the empty prefix, which matches
        // every name.
        if (!hasSpecial(pattern)) {
            rules_.push_back({std::string(pattern), Shape::literal, wholePath});
        } else if (pattern.back() == '*' && !hasSpecial(pattern.substr(0, pattern.size() - 1))) {
            rules_.push_back({std::string(pattern.substr(0, pattern.size() - 1)), Shape::prefix, wholePath});
        } else if (pattern.front() == '*' && !hasSpecial(pattern.substr(1))) {
            rules_.push_back({std::string(pattern.substr(1)), Shape::suffix, wholePath});
        } else {
            rules_.push_back({std::string(pattern), Shape::general, wholePath});
        }
    }

    // An empty prefix or any suffix or general name rule returns early, leaving nameStarts_ empty;
    // path rules only set hasPathRules_.
    std::vector<bool> starts(256, false);
    for (const Rule& rule : rules_) {
        if (rule.wholePath) {
            hasPathRules_ = true;
        } else if ((rule.shape == Shape::literal || rule.shape == Shape::prefix) && !rule.pattern.empty()) {
            starts[static_cast<unsigned char>(rule.pattern[0])] = true;
        } else {
            return;  // a rule that may match any name: no shortcut
        }
    }
    nameStarts_ = std::move(starts);
}

bool PatternMatcher::matches(const Rule& rule, std::string_view subject)
{
    switch (rule.shape) {
    case Shape::literal: return subject == rule.pattern;
    case Shape::prefix: return subject.starts_with(rule.pattern);
    case Shape::suffix: return subject.ends_with(rule.pattern);
    case Shape::general: {
        const locale_t previous = utf8Locale() ? ::uselocale(utf8Locale()) : locale_t{};
        // The copy supplies the terminating null that a string_view lacks.
        const bool matched = ::fnmatch(rule.pattern.c_str(), std::string(subject).c_str(), 0) == 0;
        if (previous) ::uselocale(previous);
        return matched;
    }
    }
    return false;
}

bool PatternMatcher::isExcluded(std::string_view relativePath) const
{
    const std::string_view name = paths::lastComponent(relativePath);
    // With rules "build" and "tmp*" only names starting with b or t go on to the loop; any path
    // rule turns the shortcut off, because such a rule is matched against the whole path rather
    // than the name.
    if (!nameStarts_.empty() && !hasPathRules_ && (name.empty() || !nameStarts_[static_cast<unsigned char>(name[0])]))
        return false;
    for (const Rule& rule : rules_) {
        if (matches(rule, rule.wholePath ? relativePath : name)) return true;
    }
    return false;
}

}  // namespace kolvar
