#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Models/SyncMode.h"

namespace kolvar::cli {

// The command line of kolvar-cli, parsed.
struct CliOptions {
    std::string command;  // "preview", "sync", "pairs", "daemon", "help"
    // `sync --pair NAME|ID`: the stored pair to sync, in place of LEFT RIGHT.
    std::optional<std::string> pair;
    std::string left;
    std::string right;
    SyncMode mode = SyncMode::mirror;
    std::vector<std::string> excludes;
    bool defaultExcludes = true;
    std::optional<std::string> baseline;
    bool deleteAtOnce = false;
    bool json = false;

    // The patterns the scan uses: the defaults (unless switched off), then
    // every --exclude in order.
    std::vector<std::string> patterns() const;
    // The command works on the stored pairs ("pairs", "daemon", "sync --pair").
    bool usesStore() const { return command == "pairs" || command == "daemon" || pair.has_value(); }

    // Parses argv; on bad usage, gives nothing and sets `error`.
    static std::optional<CliOptions> parse(const std::vector<std::string>& arguments, std::string& error);
};

extern const char* const usageText;

}  // namespace kolvar::cli
