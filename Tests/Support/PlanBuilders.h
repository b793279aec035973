#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Models/Change.h"
#include "Models/FileEntry.h"
#include "Executor/SyncOutcome.h"
#include "Models/SyncPlan.h"

namespace kolvar::test {

// Tree entries and changes for tables of plans, and the lists a test
// compares a plan or an outcome by. Times are Unix seconds.

inline constexpr double t0 = 1'700'000'000.0;

inline FileEntry file(std::int64_t size = 1, double modified = t0)
{
    return FileEntry{size, fileTimeFromSeconds(modified), false};
}
inline FileEntry dir(double modified = t0) { return FileEntry{0, fileTimeFromSeconds(modified), true}; }

inline Change add(std::string path, Side target, std::int64_t bytes) { return {Change::Kind::add, std::move(path), target, false, bytes}; }
inline Change addDir(std::string path, Side target) { return {Change::Kind::add, std::move(path), target, true, 0}; }
inline Change update(std::string path, Side target, std::int64_t bytes)
{
    return {Change::Kind::update, std::move(path), target, false, bytes};
}
// A conflict between two files; `winning` says why the source's copy wins.
inline Change conflict(std::string path, Side target, std::int64_t bytes, Change::Winning winning = Change::Winning::newer)
{
    return {Change::Kind::conflict, std::move(path), target, false, bytes, winning};
}
inline Change remove(std::string path, Side target) { return {Change::Kind::remove, std::move(path), target, false, 0}; }
inline Change removeDir(std::string path, Side target) { return {Change::Kind::remove, std::move(path), target, true, 0}; }
// A folder made where a file stands, the file kept under its conflict name.
inline Change folderOverFile(std::string path, Side target)
{
    return {Change::Kind::conflict, std::move(path), target, true, 0, Change::Winning::folder};
}

// Each change's path, in the plan's order.
inline std::vector<std::string> changePaths(const SyncPlan& plan)
{
    std::vector<std::string> paths;
    for (const Change& change : plan.changes) paths.push_back(change.path);
    return paths;
}
// Each change as "kind:side:path" (Change::id), in the plan's order.
inline std::vector<std::string> changeIds(const SyncPlan& plan)
{
    std::vector<std::string> ids;
    for (const Change& change : plan.changes) ids.push_back(change.id());
    return ids;
}
// The path of each item the run could not sync, in the outcome's order.
inline std::vector<std::string> failedPaths(const SyncOutcome& outcome)
{
    std::vector<std::string> paths;
    for (const auto& failure : outcome.failures) paths.push_back(failure.path);
    return paths;
}

}  // namespace kolvar::test
