/*
 * Maps SyncMode to the text files store and back. Parsing tries each mode of allSyncModes against
 * toText, so both directions use the same texts.
 */
#include "Models/SyncMode.h"

namespace kolvar {

std::string_view toText(SyncMode mode)
{
    switch (mode) {
    case SyncMode::mirror: return "mirror";
    case SyncMode::update: return "update";
    case SyncMode::twoWay: return "twoWay";
    }
    // Reached only for a value outside the enumerators.
    return "mirror";
}

std::optional<SyncMode> syncModeFromText(std::string_view text)
{
    for (SyncMode mode : allSyncModes)
        if (toText(mode) == text) return mode;
    return std::nullopt;
}

}  // namespace kolvar
