#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kolvar::words {

// Every text a person reads that holds a count, a name or a size is written
// as an ICU message pattern and made here, so that plural forms follow the
// language's rules ("1 item", "2 items") and a translation can be looked up
// in this one place by its English pattern.
//
//     words::format("{n, plural, one {# item} other {# items}} couldn't be synced", {{"n", 3}})
//
// Named arguments are numbers or texts; `#` inside a plural branch is the
// number, written with the language's digit grouping ("1,204 items").
struct Argument {
    std::string_view name;
    std::variant<long long, std::string_view> value;

    Argument(std::string_view argumentName, long long number) : name(argumentName), value(number) {}
    Argument(std::string_view argumentName, int number) : name(argumentName), value(static_cast<long long>(number)) {}
    Argument(std::string_view argumentName, unsigned long long number)
        : name(argumentName), value(static_cast<long long>(number)) {}
    Argument(std::string_view argumentName, unsigned long number)
        : name(argumentName), value(static_cast<long long>(number)) {}
    Argument(std::string_view argumentName, long number) : name(argumentName), value(static_cast<long long>(number)) {}
    Argument(std::string_view argumentName, std::string_view text) : name(argumentName), value(text) {}
    Argument(std::string_view argumentName, const std::string& text) : name(argumentName), value(std::string_view(text)) {}
    Argument(std::string_view argumentName, const char* text) : name(argumentName), value(std::string_view(text)) {}
};

// The pattern, translated where a translation is known, with its arguments
// put in. A pattern that ICU cannot read is a programming fault: it comes
// back as written, so the text is still shown rather than lost.
std::string format(std::string_view pattern, std::initializer_list<Argument> arguments = {});

// The common case of one count named `n`:
//     words::count("{n, plural, one {# conflict} other {# conflicts}} kept", 2) == "2 conflicts kept"
std::string count(std::string_view pattern, long long n);

}  // namespace kolvar::words
