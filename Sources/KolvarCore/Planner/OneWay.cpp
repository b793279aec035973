/*
 * Builds the one-way change list in two passes. The first pass walks every left path and decides
 * on an add, a clash, a permission update or a content update. The second pass, run only when
 * `removeExtras` is on, removes right paths the left lacks. `sharedPaths` links the passes by
 * counting matches.
 */
#include "Planner/OneWay.h"

#include "Planner/PlanningSupport.h"

namespace kolvar::planning {

namespace {

// True when `entry` was modified more than `tolerance` after `other`.
bool isNewer(const FileEntry& entry, const FileEntry& other, TimeTolerance tolerance)
{
    // Checks the tolerance by matching `entry` against a copy of itself that carries the other
    // time, so the two times are all that can differ.
    return entry.modified > other.modified && !entry.matches(FileEntry{entry.size, other.modified}, tolerance);
}

}  // namespace

std::vector<Change> oneWay(const Tree& left, const Tree& right, bool removeExtras, bool onlyNewer,
                           const Comparison& comparison)
{
    std::vector<Change> changes;
    // Each left path meets at most one right path, so this counts distinct right paths that also
    // exist on the left.
    std::size_t sharedPaths = 0;
    for (const auto& [path, leftEntry] : left) {
        const auto found = right.find(path);
        if (found == right.end()) {
            changes.push_back(addition(path, Side::right, leftEntry));
            continue;
        }
        ++sharedPaths;
        const FileEntry& rightEntry = found->second;
        if (leftEntry.isDirectory != rightEntry.isDirectory) {
            changes.push_back(removal(path, Side::right, rightEntry.isDirectory));
            changes.push_back(addition(path, Side::right, leftEntry));
            continue;
        }
        // Directories never get a content update: matching directories fall through to the
        // permission check only.
        if (leftEntry.isDirectory || leftEntry.matches(rightEntry, comparison.timeTolerance)) {
            if (comparison.permissions && comparison.permissionsDiffer(leftEntry.permissions, rightEntry.permissions))
                changes.push_back(permissionsUpdate(path, Side::right, leftEntry));
            continue;
        }
        // With `onlyNewer`, a differing file that is older or newer by no more than the tolerance
        // is left as it is.
        if (onlyNewer && !isNewer(leftEntry, rightEntry, comparison.timeTolerance)) continue;
        changes.push_back(Change{Change::Kind::update, path, Side::right, false, leftEntry.size});
    }
    // When every right path was met above, the right side has no extras.
    if (removeExtras && sharedPaths < right.size()) {
        for (const auto& [path, rightEntry] : right)
            if (!left.contains(path)) changes.push_back(removal(path, Side::right, rightEntry.isDirectory));
    }
    return changes;
}

}  // namespace kolvar::planning
