#pragma once

#include <QString>
#include <QUuid>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SyncPair.h"

namespace kolvar {

class FileSystem;

// Keeps the pairs, with their histories, in "pairs.json" in the support
// folder, and names each pair's baseline file there ("baselines/{ID}.json").
//
// The file is compact UTF-8 JSON: an array of pair objects whose keys are
// those of PairFields.h in its order, dates as seconds since 2001-01-01 UTC,
// ids as upper-case UUIDs, absent optional values left out (null reads as
// absent). Reading is strict: a missing or mistyped key, an unknown mode, a
// schedule other than the four intervals or a malformed id fails the whole
// file, and the reader says where and what: "pair 2 (\"Docs\"): history
// entry 3: \"bytes\" is 1.5, not an integer". Keys not listed are ignored.
//
// A file that exists but cannot be read or decoded is renamed to
// "pairs-unreadable-{stamp}.json" before anything is written, so a later save
// never replaces what the user had. When even that rename fails, the store
// refuses to write for the rest of its life.
//
// Not thread-safe: the model calls it on the main thread only. All disk
// access goes through the engine's FileSystem.
class PairStore {
public:
    explicit PairStore(QString supportDir);
    PairStore(QString supportDir, FileSystem& fileSystem);

    // The user's support folder: the generic data location + "/Kolvar"
    // (~/.local/share/Kolvar, following XDG_DATA_HOME), resolved once per
    // process.
    static const QString& standardSupportDir();

    const QString& supportDir() const { return supportDir_; }
    QString filePath() const;
    // supportDir + "/baselines/" + upper-case id + ".json".
    QString baselinePath(const QUuid& id) const;

    // The stored pairs; none when the file is missing, unreadable or does not
    // decode (such a file is set aside first). Creates the support folder.
    std::vector<SyncPair> load();
    // Writes the whole list atomically (temporary file, flush, rename).
    // Failures are returned, never thrown.
    bool save(const std::vector<SyncPair>& pairs);

    // How the file on disk compares with what this store last read or wrote.
    enum class DiskChange { none, changed, unreadable };
    struct Reread {
        DiskChange change = DiskChange::none;
        // The pairs now in the file, for `changed`.
        std::vector<SyncPair> pairs;
    };
    // Reads the file again, strictly, when someone else changed it (a hand
    // edit). A file that no longer decodes is set aside as load() does; a
    // missing file, or one that cannot be read now, counts as no change, so
    // the next save writes it again.
    Reread reread();

    // A read-only store (for a process that does not own the folder) never
    // writes, renames or creates anything there.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    // Where the last load put a file it could not use, if it did.
    const std::optional<QString>& setAsidePath() const { return setAsidePath_; }
    // Why the last load() or reread() could not use the file, if it could
    // not: the system's text for a failed read ("Permission denied"), or
    // where the text breaks the format, as read() says it.
    const std::optional<std::string>& problem() const { return problem_; }
    // False after a damaged file could not be set aside (saving would lose
    // it), and for a read-only store.
    bool canSave() const { return canSave_ && !readOnly_; }

    static std::string encode(const std::vector<SyncPair>& pairs);
    // The pairs of a "pairs.json" text, or none and where the text is wrong:
    // "not JSON: parse error at line 1, column 8: …", "the top level is not
    // a list of pairs", "pair 2 (\"Photos\"): \"watch\" is missing".
    struct Decoded {
        std::optional<std::vector<SyncPair>> pairs;
        std::string problem;
    };
    static Decoded read(std::string_view text);
    // The pairs alone, none when the text is not a valid pair list.
    static std::optional<std::vector<SyncPair>> decode(std::string_view text) { return read(text).pairs; }

private:
    void createSupportDir();
    void setAside();

    QString supportDir_;
    FileSystem* fileSystem_;
    std::optional<QString> setAsidePath_;
    std::optional<std::string> problem_;
    // The file's text as this store last read or wrote it.
    std::optional<std::string> knownText_;
    bool canSave_ = true;
    bool readOnly_ = false;
};

// Upper-case canonical text: "1B4E28BA-2FA1-11D2-883F-0016D3CCA427".
QString idText(const QUuid& id);
// Only the 36-character hyphenated form, in either case.
std::optional<QUuid> idFromText(std::string_view text);

}  // namespace kolvar
