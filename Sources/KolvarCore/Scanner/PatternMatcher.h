#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvar {

// The exclusion test of a pair. Each pattern is stripped of blanks (tab and
// the Unicode space separators) at both ends; a blank pattern excludes
// nothing. A pattern holding "/" is matched against the whole relative path,
// any other against the item's name. Matching is fnmatch with no flags:
// case-sensitive, anchored at both ends, "*" crossing "/" and leading dots.
// The first matching pattern excludes. Common shapes (a plain name,
// "prefix*", "*suffix") are matched without calling fnmatch, with the same
// result.
class PatternMatcher {
public:
    explicit PatternMatcher(const std::vector<std::string>& patterns);

    bool isExcluded(std::string_view relativePath) const;

    // The pattern without leading and trailing blanks.
    static std::string_view stripBlanks(std::string_view pattern);

private:
    enum class Shape { literal, prefix, suffix, general };
    struct Rule {
        std::string pattern;  // stripped; for prefix and suffix, without the "*"
        Shape shape;
        bool wholePath;
    };
    static bool matches(const Rule& rule, std::string_view subject);

    std::vector<Rule> rules_;
    // The bytes a name must start with for any name rule to match it, when
    // every name rule is a plain name or a "prefix*": most names then need no
    // rule looked at. Empty when some rule could match a name of any start.
    std::vector<bool> nameStarts_;
    bool hasPathRules_ = false;
};

}  // namespace kolvar
