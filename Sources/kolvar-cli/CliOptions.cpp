#include "CliOptions.h"

#include "Scanner/Scanner.h"

namespace kolvar::cli {

const char* const usageText =
    "usage: kolvar-cli preview [options] LEFT RIGHT\n"
    "       kolvar-cli sync    [options] LEFT RIGHT\n"
    "\n"
    "  --mode mirror|update|twoWay   default mirror\n"
    "  --exclude PATTERN             repeatable; added to the seven default patterns\n"
    "  --no-default-excludes         start from no patterns\n"
    "  --baseline FILE               the two-way baseline; by default one file per pair\n"
    "                                of folders in the support folder\n"
    "  --delete                      delete removed items at once instead of moving\n"
    "                                them to the Trash\n"
    "  --json                        print the plan (preview) or the outcome (sync) as JSON\n";

std::vector<std::string> CliOptions::patterns() const
{
    std::vector<std::string> result;
    if (defaultExcludes) result = Scanner::defaultExcludes();
    result.insert(result.end(), excludes.begin(), excludes.end());
    return result;
}

std::optional<CliOptions> CliOptions::parse(const std::vector<std::string>& arguments, std::string& error)
{
    CliOptions options;
    if (arguments.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    options.command = arguments[0];
    if (options.command == "help" || options.command == "--help" || options.command == "-h") {
        options.command = "help";
        return options;
    }
    if (options.command != "preview" && options.command != "sync") {
        error = "unknown command '" + options.command + "'";
        return std::nullopt;
    }

    std::vector<std::string> folders;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            folders.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--mode") {
            std::string text;
            if (!value(text)) return std::nullopt;
            auto mode = syncModeFromText(text);
            if (!mode) {
                error = "unknown mode '" + text + "' (mirror, update or twoWay)";
                return std::nullopt;
            }
            options.mode = *mode;
        } else if (argument == "--exclude") {
            std::string pattern;
            if (!value(pattern)) return std::nullopt;
            options.excludes.push_back(pattern);
        } else if (argument == "--baseline") {
            std::string path;
            if (!value(path)) return std::nullopt;
            options.baseline = path;
        } else if (argument == "--no-default-excludes") {
            options.defaultExcludes = false;
        } else if (argument == "--delete") {
            options.deleteAtOnce = true;
        } else if (argument == "--json") {
            options.json = true;
        } else {
            error = "unknown option '" + argument + "'";
            return std::nullopt;
        }
    }
    if (folders.size() != 2) {
        error = "expected two folders, LEFT and RIGHT";
        return std::nullopt;
    }
    options.left = folders[0];
    options.right = folders[1];
    return options;
}

}  // namespace kolvar::cli
