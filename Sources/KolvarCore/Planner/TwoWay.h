#pragma once

#include <vector>

#include "Models/Change.h"
#include "Models/Comparison.h"
#include "Models/FileEntry.h"

namespace kolvar::planning {

// Whether `entry` has changed since the baseline entry `since`; either may be
// absent (null). Two absent entries are unchanged, one absent entry is a
// change, and two present ones have changed exactly when they do not match
// (times compared within `timeTolerance`).
bool changed(const FileEntry* entry, const FileEntry* since, TimeTolerance timeTolerance);

// Two-way reconciliation of `left` and `right` against `baseline`, the items
// that were even on both sides after the last two-way run (empty, with
// `hasBaseline` off, before the first one). Times of the two sides are the
// same within the comparison's time tolerance, and an item's time is its
// baseline entry's within its baseline tolerance. Permission bits play no
// part: two-way carries content and times (a copy takes its source's bits).
// The side that still matches the baseline is the unchanged copy; the other
// side's copy is the news:
// - a one-sided item is removed when its side still matches the baseline
//   (the other side deleted it) and otherwise copied across;
// - a file edited on one side only updates the other side; edited on both
//   (or on neither, yet different) it is a conflict whose target is the side
//   holding the older copy (the right side on equal times);
// - in a clash between a file and a directory the right item replaces the
//   left one when only the right changed, and the left replaces the right
//   when only the left changed; changed on both sides (or without a
//   baseline entry), the directory wins and the file is kept under its
//   conflict name (a conflict with `isDirectory` set).
// A folder that one side deleted while the other side added or edited
// something inside it is kept: its removals are withdrawn and it is made
// again on the deleting side, ready for the news to be copied in. When that
// folder lost a kind clash, the clash is turned round, so the folder takes
// the file's place (the file kept under its conflict name) instead of a file
// being copied over a folder that holds news.
//
// The result is in no defined order (tidy() orders it).
std::vector<Change> twoWay(const Tree& left, const Tree& right, const Tree& baseline, bool hasBaseline,
                           const Comparison& comparison);

}  // namespace kolvar::planning
