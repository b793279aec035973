#include "Words.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

namespace kolvar::words {

namespace {

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The English pattern itself is the key a translation would be found by.
// Kolvar ships in English only, so the pattern is its own translation.
std::string_view translated(std::string_view pattern)
{
    return pattern;
}

// Parsing a pattern costs far more than filling it in, and the same few
// dozen patterns are used over and over: each thread keeps the ones it has
// parsed (ICU's formats are not shared between threads).
const icu::MessageFormat* parsed(std::string_view pattern)
{
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::MessageFormat>> formats;
    const std::string key(pattern);
    if (auto found = formats.find(key); found != formats.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::MessageFormat>(fromUtf8(translated(pattern)), icu::Locale::getEnglish(), status);
    if (U_FAILURE(status))
        format.reset();
    return formats.emplace(key, std::move(format)).first->second.get();
}

}  // namespace

std::string format(std::string_view pattern, std::initializer_list<Argument> arguments)
{
    const icu::MessageFormat* message = parsed(pattern);
    if (message == nullptr)
        return std::string(pattern);

    std::vector<icu::UnicodeString> names;
    std::vector<icu::Formattable> values;
    names.reserve(arguments.size());
    values.reserve(arguments.size());
    for (const Argument& argument : arguments) {
        names.push_back(fromUtf8(argument.name));
        if (const auto* number = std::get_if<long long>(&argument.value))
            values.emplace_back(static_cast<int64_t>(*number));
        else
            values.emplace_back(fromUtf8(std::get<std::string_view>(argument.value)));
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    message->format(names.data(), values.data(), static_cast<int32_t>(values.size()), text, status);
    if (U_FAILURE(status))
        return std::string(pattern);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string count(std::string_view pattern, long long n)
{
    return format(pattern, {{"n", n}});
}

}  // namespace kolvar::words
