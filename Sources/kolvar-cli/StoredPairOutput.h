#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Models/Timestamp.h"
#include "PairRuntime.h"
#include "PairSummary.h"
#include "SyncPair.h"
#include "SyncResult.h"

namespace kolvar::cli {

// "just now" under 45 seconds (and for times ahead of `now`), otherwise the
// largest whole unit: "1 minute ago", "3 days ago", "2 years ago".
std::string agoText(Timestamp date, Timestamp now);

// The pair's status line, as the sidebar words it; a pair that needs
// attention gets its message after it ("Needs attention · The folder …").
std::string statusText(const PairListing& listing, Timestamp now);

// One line per pair, in columns: name, mode, folders, status.
//   Photos  mirror  ~/Photos → /media/backup/Photos  Even · synced 5 minutes ago
// Two-way pairs show "↔" between their folders; a folder not chosen yet
// shows as "(none)".
std::string pairsText(const std::vector<PairListing>& pairs, Timestamp now);
// {"format","pairs":[{the stored settings: "id","name","leftPath",
//  "rightPath","mode","excludes","useTrash","watch","schedule","lastSync";
//  the state: "state","changes","counts","removing":{"items","bytes"},
//  "bytes","unlisted","progress","error","heldBack","runs"}]}; absent values are null, dates ISO 8601 in
// UTC, paths in the disk's bytes. Counts, never display text.
std::string pairsJson(const std::vector<PairListing>& pairs);

// Every field of the pair (PairFields.h) under its key: absent values null,
// dates ISO 8601 in UTC, paths in the disk's bytes, the history as a list of
// {"id","date","added","updated","removed","conflicts","failures","bytes",
// "duration","trigger","message"}.
nlohmann::ordered_json pairDocument(const SyncPair& pair);

// The settings of one pair, a line each, then its history, newest first.
std::string pairShowText(const SyncPair& pair);
// {"format","pair":pairDocument()}.
std::string pairShowJson(const SyncPair& pair);

// "Added 2 · Updated 0 · Removed 1 · Conflicts 0 · 5 bytes copied", or
// "Even · nothing to change" for a run that changed nothing; a run with
// failures adds "3 items couldn't be synced, the first: {message}".
std::string recordText(const RunRecord& record);

// What one finished sync did: its record's text, or why there is none (the
// held-back notice, the error, "Sync stopped.").
std::string resultText(const SyncResult& result);
// The daemon's line: "{time}  {pair name}  {trigger}  {resultText}".
std::string resultLine(const SyncResult& result, const QString& pairName, const std::string& time);
// {"format","pair","name","trigger","record":{...}|null,"error","heldBack"}
// on one line.
std::string resultJson(const SyncResult& result, const QString& pairName);

// "2024-05-01 14:03:07" in local time.
std::string localTimeText(Timestamp time);

}  // namespace kolvar::cli
