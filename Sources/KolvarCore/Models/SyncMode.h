#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kolvar {

// How a pair is synced. The order of `allSyncModes` is the order the mode
// picker shows; the texts are what files store.
enum class SyncMode { mirror, update, twoWay };

inline constexpr std::array<SyncMode, 3> allSyncModes{SyncMode::mirror, SyncMode::update, SyncMode::twoWay};

std::string_view toText(SyncMode mode);
// Gives nothing for any text but "mirror", "update" and "twoWay".
std::optional<SyncMode> syncModeFromText(std::string_view text);

}  // namespace kolvar
