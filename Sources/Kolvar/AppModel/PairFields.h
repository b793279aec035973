#pragma once

#include <string_view>
#include <type_traits>

#include "SyncPair.h"

namespace kolvar {

// Every field of a SyncPair, in the order the record declares them, each
// with the key that names it wherever a pair is written out: "pairs.json",
// the owner's answers on the session bus and kolvar-cli's JSON. Each of
// those writes and reads a pair only through this list, with a visitor that
// has one overload per field type.
//
// `visit(key, field)` is called once per field; `Pair` is SyncPair or
// const SyncPair. A field added to SyncPair stops this from compiling until
// it is listed here; once listed, a field of a type no visitor knows stops
// the visitors from compiling. So a new field reaches the store, the bus and
// the JSON, or the build fails.
template <typename Pair, typename Visitor>
    requires std::is_same_v<std::remove_const_t<Pair>, SyncPair>
void forEachPairField(Pair& pair, Visitor&& visit)
{
    // The binding must name every member of the record, or it does not
    // compile.
    auto& [id, name, leftPath, rightPath, mode, excludes, useTrash, watch, schedule, lastSync, history] = pair;
    visit(std::string_view("id"), id);
    visit(std::string_view("name"), name);
    visit(std::string_view("leftPath"), leftPath);
    visit(std::string_view("rightPath"), rightPath);
    visit(std::string_view("mode"), mode);
    visit(std::string_view("excludes"), excludes);
    visit(std::string_view("useTrash"), useTrash);
    visit(std::string_view("watch"), watch);
    visit(std::string_view("schedule"), schedule);
    visit(std::string_view("lastSync"), lastSync);
    visit(std::string_view("history"), history);
}

}  // namespace kolvar
