/*
 * Checks the text of the pair store strictly and reports the first rule it breaks as one sentence
 * naming the place. storeProblem parses the JSON and walks the top-level list; pairProblem checks
 * each pair's keys through keyProblem against a table of names, expected types and whether each
 * must be present, then checks mode, schedule, the excludes and each history entry through
 * runProblem. Every check stops at the first problem, so a text with several faults reports only
 * the earliest by position.
 */
#include "StoreDiagnosis.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "PairStore.h"
#include "Schedule.h"

namespace kolvar::cli {

namespace {

using nlohmann::json;

enum class Type { string, boolean, number, integer, array, id, folder };

// The wording after ", not " in a type mismatch, as in: "watch" is "yes", not true or false.
const char* typeName(Type type)
{
    switch (type) {
    case Type::string: return "a string";
    case Type::boolean: return "true or false";
    case Type::number: return "a number";
    case Type::integer: return "an integer";
    case Type::array: return "a list";
    case Type::id: return "an id such as \"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\"";
    case Type::folder: return "a path, or {\"bytes\": \"<hex>\"} for a path that is not UTF-8";
    }
    return "";
}

bool hasType(const json& value, Type type)
{
    switch (type) {
    case Type::string: return value.is_string();
    case Type::boolean: return value.is_boolean();
    case Type::number: return value.is_number();
    case Type::integer: return value.is_number_integer();
    case Type::array: return value.is_array();
    // An id must be a string that idFromText accepts.
    case Type::id: return value.is_string() && idFromText(value.get<std::string>()).has_value();
    case Type::folder: {
        // A folder is any string, or an object whose only key is "bytes" holding hex of even
        // length: {"bytes": "abcd"} passes, while {"bytes": "abc"} and an object with a second key
        // do not.
        if (value.is_string()) return true;
        if (!value.is_object() || value.size() != 1 || !value.contains("bytes") || !value["bytes"].is_string()) return false;
        const std::string hex = value["bytes"].get<std::string>();
        return hex.size() % 2 == 0 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    }
    }
    return false;
}

// One row of a key table: the key, the type its value must have, and whether it must be present;
// an absent optional key passes, but a present one must still have the type.
struct Key {
    const char* name;
    Type type;
    bool always;
};

// The first key of `keys` that `object` lacks or holds with another type.
std::optional<std::string> keyProblem(const json& object, std::initializer_list<Key> keys)
{
    for (const Key& key : keys) {
        const auto found = object.find(key.name);
        if (found == object.end()) {
            if (key.always) return "\"" + std::string(key.name) + "\" is missing";
            continue;
        }
        // dump() writes the value as JSON, so a string keeps its quotes in the message.
        if (!hasType(*found, key.type))
            return "\"" + std::string(key.name) + "\" is " + found->dump() + ", not " + typeName(key.type);
    }
    return std::nullopt;
}

// A history entry; only its "message" may be absent.
std::optional<std::string> runProblem(const json& run)
{
    if (!run.is_object()) return "is not an object";
    return keyProblem(run, {{"id", Type::id, true},
                            {"date", Type::number, true},
                            {"added", Type::integer, true},
                            {"updated", Type::integer, true},
                            {"removed", Type::integer, true},
                            {"conflicts", Type::integer, true},
                            {"failures", Type::integer, true},
                            {"bytes", Type::integer, true},
                            {"duration", Type::number, true},
                            {"trigger", Type::string, true},
                            {"message", Type::string, false}});
}

std::optional<std::string> pairProblem(const json& pair)
{
    if (!pair.is_object()) return "is not an object";
    if (auto problem = keyProblem(pair, {{"id", Type::id, true},
                                         {"name", Type::string, true},
                                         {"leftPath", Type::folder, false},
                                         {"rightPath", Type::folder, false},
                                         {"mode", Type::string, true},
                                         {"excludes", Type::array, true},
                                         {"useTrash", Type::boolean, true},
                                         {"watch", Type::boolean, true},
                                         {"schedule", Type::integer, true},
                                         {"lastSync", Type::number, false},
                                         {"history", Type::array, true}}))
        return problem;
    // keyProblem has already confirmed that "mode" is a string and "schedule" an integer, so these
    // reads match the stored types.
    const std::string mode = pair["mode"].get<std::string>();
    if (!syncModeFromText(mode)) return "\"mode\" is \"" + mode + "\", not \"mirror\", \"update\" or \"twoWay\"";
    if (!scheduleFromSeconds(pair["schedule"].get<std::int64_t>()))
        return "\"schedule\" is " + pair["schedule"].dump() + ", not 0, 900, 3600 or 86400";
    // Items are counted from 1 in messages: the third exclude is reported as item 3.
    for (std::size_t i = 0; i < pair["excludes"].size(); ++i) {
        if (!pair["excludes"][i].is_string()) return "\"excludes\" item " + std::to_string(i + 1) + " is not a string";
    }
    for (std::size_t i = 0; i < pair["history"].size(); ++i) {
        if (auto problem = runProblem(pair["history"][i]))
            return "history entry " + std::to_string(i + 1) + ": " + *problem;
    }
    return std::nullopt;
}

}  // namespace

std::string storeProblem(std::string_view text)
{
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 1, …"
        std::string message = error.what();
        // Drops the library's bracketed exception id and the space after it, keeping the position
        // and the reason.
        if (auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
        return "not JSON: " + message;
    }
    if (!document.is_array()) return "the top level is not a list of pairs";
    // Pairs are checked in order and only the first failing one is reported.
    for (std::size_t i = 0; i < document.size(); ++i) {
        const json& pair = document[i];
        if (auto problem = pairProblem(pair)) {
            std::string place = "pair " + std::to_string(i + 1);
            // The name is added only when present as a string, so a pair without a usable name is
            // placed by its number alone.
            if (pair.is_object() && pair.contains("name") && pair["name"].is_string())
                place += " (\"" + pair["name"].get<std::string>() + "\")";
            return place + ": " + *problem;
        }
    }
    // Empty means no rule was broken; an empty top-level list also gives it.
    return {};
}

}  // namespace kolvar::cli
