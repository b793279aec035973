/*
 * Text helpers for byte-string paths, split and joined on "/" by whole components; only
 * homeFolder, abbreviateHome, standardize and resolve consult the process, through the
 * environment, the password database, the working folder and realpath. The UTF-8 checks decode
 * sequences by hand.
 */
#include "FileSystem/Paths.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kolvar::paths {

std::string join(std::string_view folder, std::string_view relative)
{
    if (relative.empty()) return std::string(folder);
    if (folder.empty()) return std::string(relative);
    std::string result;
    result.reserve(folder.size() + 1 + relative.size());
    result.append(folder);
    // A folder already ending in "/" gets no second one, so "/" joined with "a" gives "/a".
    if (result.back() != '/') result += '/';
    result.append(relative);
    return result;
}

std::string_view lastComponent(std::string_view path)
{
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parent(std::string_view path)
{
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

bool isDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

bool isPlainRelative(std::string_view path)
{
    while (true) {
        const auto slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        // An empty component rejects a leading, trailing or doubled "/", so "", "/a", "a//b" and
        // "a/" all answer false.
        if (component.empty() || isDotOrDotDot(component)) return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    // Trailing slashes were trimmed above except on a bare "/", which holds every absolute path.
    if (folder == "/") return path.starts_with('/');
    // The byte after the prefix must end the path or be "/": "/a/bc" against "/a/b" meets 'c' and
    // answers false.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isBelowAny(std::string_view path, const std::unordered_set<std::string_view>& folders)
{
    return anyFolderAbove(path, [&](std::string_view folder) { return folders.contains(folder); });
}

bool isAtOrBelowAny(std::string_view path, const std::unordered_set<std::string_view>& paths)
{
    return paths.contains(path) || isBelowAny(path, paths);
}

int depth(std::string_view path)
{
    int count = 0;
    // Counts each start of a run of non-slash bytes, so "/a//b/" gives 2 and "" or "/" gives 0.
    bool inComponent = false;
    for (char c : path) {
        if (c == '/') {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            ++count;
        }
    }
    return count;
}

std::string homeFolder()
{
    std::string home;
    // An unset or empty HOME falls back to the password entry of the real user id; when both fail
    // the result is empty.
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

std::string abbreviateHome(std::string_view path)
{
    const std::string home = homeFolder();
    // An empty or root home is left alone, since "/" would match every absolute path.
    if (home.empty() || home == "/") return std::string(path);
    if (path == home) return "~";
    if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string standardize(std::string_view path)
{
    std::string absolute;
    if (path.empty() || path.front() != '/') {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer)) absolute = buffer;
        absolute += '/';
    }
    absolute.append(path);

    // The parts are views into `absolute`, which outlives them; ".." at the root is dropped, so
    // "/../x" gives "/x".
    std::vector<std::string_view> parts;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (auto part : parts) {
        result += '/';
        result.append(part);
    }
    return result.empty() ? "/" : result;
}

std::string resolve(std::string_view path)
{
    std::string standard = standardize(path);
    std::string head = standard;
    std::string tail;
    // Moves one component at a time into `tail` until realpath accepts the head: for /a/new/f with
    // new missing, /a resolves and "new/f" is joined to it.
    while (true) {
        if (char* real = realpath(head.c_str(), nullptr)) {
            std::string result = real;
            std::free(real);
            return tail.empty() ? result : standardize(join(result, tail));
        }
        if (head == "/") return standard;
        auto slash = head.rfind('/');
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

std::size_t utf8SequenceLength(std::string_view text)
{
    // Tries prefixes of growing length: for bytes C3 A9, one byte is a cut-off sequence and fails,
    // two pass, giving 2.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        if (isValidUtf8(text.substr(0, length))) return length;
    }
    return 0;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned int minimum;
        unsigned int code;
        // The lead byte sets the length, the smallest code point that length may hold and its
        // payload bits; stray continuation bytes and 0xF8 and above give false.
        if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(length) > n) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF such as
        // leads F5 to F7 yield, and surrogate halves.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace kolvar::paths
