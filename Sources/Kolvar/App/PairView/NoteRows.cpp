/*
 * Turns run notes and a plan's unread folders into display rows and their titles. besideUnread
 * removes run failures for folders the plan already lists as unread, so those folders are not
 * named twice. toVariant hands either row list to QML.
 */
#include "PairView/NoteRows.h"

#include <QStringList>
#include <QSet>
#include <QVariantMap>

#include "Executor/Executor.h"
#include "Words.h"

namespace kolvar::app {

namespace {

// Gives each note's reason line: a failure shows its stored reason and a skip is prefixed "Left
// alone:".
QString reasonOf(const RunNote& note)
{
    switch (note.kind) {
    case RunNote::Kind::failed: return note.reason;
    case RunNote::Kind::skipped: return NoteRows::tr("Left alone: %1").arg(note.reason);
    case RunNote::Kind::conflict: {
        // The run kept the other version beside it under the name it gave
        // it; a record from before runs said that name shows the pattern,
        // with the date that only the run knew left out.
        std::string name = note.reason.toStdString();
        // The conflict copy's name is the text after the last slash of the built path, or the
        // whole path when it has no slash.
        if (name.empty()) {
            const std::string copy = Executor::conflictPath(note.path.toStdString(), "\u2026");
            const auto slash = copy.rfind('/');
            name = slash == std::string::npos ? copy : copy.substr(slash + 1);
        }
        return QString::fromStdString(
            words::format("Changed on both sides: both copies kept, the other one as \u201C{name}\u201D", {{"name", name}}));
    }
    }
    return {};
}

// Failures get the circle symbol; skipped and conflict notes get the triangle.
QString symbolOf(RunNote::Kind kind)
{
    return kind == RunNote::Kind::failed ? QStringLiteral("exclamationmark.circle.fill")
                                         : QStringLiteral("exclamationmark.triangle.fill");
}

}  // namespace

std::vector<NoteRows::Row> NoteRows::ofRun(const std::vector<RunNote>& notes, std::int64_t leftOut)
{
    std::vector<Row> rows;
    for (const RunNote& note : notes) {
        // Failures take the removed tone; skipped and conflict notes share the conflict tone.
        rows.push_back({symbolOf(note.kind), note.kind == RunNote::Kind::failed ? DotTone::removed : DotTone::conflict,
                        note.path, reasonOf(note)});
    }
    // The trailing row puts its text in the path slot, with no symbol, a muted tone and an empty
    // reason.
    if (leftOut > 0) {
        rows.push_back({QString(), DotTone::muted,
                        QString::fromStdString(words::count("and {n, plural, one {# more item} other {# more items}}",
                                                            static_cast<long long>(leftOut))),
                        QString()});
    }
    return rows;
}

std::vector<NoteRows::Row> NoteRows::ofPlan(const SyncPlan& plan, bool twoWay)
{
    std::vector<Row> rows;
    for (const UnlistedFolder& folder : plan.unlisted) {
        // A two-way pair names its sides left and right; other modes name them source and
        // destination.
        const char* side = folder.side == Side::left ? (twoWay ? "left" : "source") : (twoWay ? "right" : "destination");
        // The side is chosen inside the pattern, so that a translation
        // words each whole sentence.
        const std::string reason = words::format(
            "Couldn't read this on the {side, select, left {left} right {right} source {source} other {destination}}: "
            "{reason}",
            {{"side", side}, {"reason", folder.message}});
        // The folder's path ends in "/": an empty path, the pair's root, shows as "/", and
        // "Photos" shows as "Photos/".
        rows.push_back({QStringLiteral("exclamationmark.triangle.fill"), DotTone::conflict,
                        QString::fromStdString(folder.path.empty() ? std::string("/") : folder.path + "/"),
                        QString::fromStdString(reason)});
    }
    return rows;
}

std::vector<RunNote> NoteRows::besideUnread(const std::vector<RunNote>& notes, const SyncPlan* plan)
{
    // With no plan, or nothing unread, the notes come back unchanged.
    if (!plan || plan->unlisted.empty()) return notes;
    // Compared as the notes hold their paths.
    QSet<QString> unread;
    for (const UnlistedFolder& folder : plan->unlisted) unread.insert(QString::fromStdString(folder.path));
    std::vector<RunNote> kept;
    for (const RunNote& note : notes) {
        // Only failures whose path equals an unread folder's path exactly are dropped. Skipped and
        // conflict notes stay, and so do failures for paths inside such a folder.
        if (note.kind != RunNote::Kind::failed || !unread.contains(note.path)) kept.push_back(note);
    }
    return kept;
}

QString NoteRows::unreadTitle(std::size_t unread)
{
    // No unread items means no title.
    if (unread == 0) return {};
    return QString::fromStdString(words::count(
        "{n, plural, one {# item couldn't be read, so it wasn't compared} other {# items couldn't be read, so they "
        "weren't compared}}",
        static_cast<long long>(unread)));
}

QString NoteRows::runTitle(const std::vector<RunNote>& notes, std::int64_t leftOut)
{
    // An empty note list gives no title even when `leftOut` is above 0.
    if (notes.empty()) return {};
    long long failed = 0, skipped = 0, conflicts = 0;
    for (const RunNote& note : notes) {
        if (note.kind == RunNote::Kind::failed) ++failed;
        if (note.kind == RunNote::Kind::skipped) ++skipped;
        if (note.kind == RunNote::Kind::conflict) ++conflicts;
    }
    QStringList pieces;
    // Failed 2, conflicts 1 and leftOut 3 give "The last sync: 2 failed, 1 conflict kept, 3 more";
    // skips add "{n} left alone".
    if (failed > 0) pieces << QString::fromStdString(words::count("{n, plural, other {# failed}}", failed));
    if (skipped > 0) pieces << QString::fromStdString(words::count("{n, plural, other {# left alone}}", skipped));
    if (conflicts > 0)
        pieces << QString::fromStdString(
            words::count("{n, plural, one {# conflict kept} other {# conflicts kept}}", conflicts));
    if (leftOut > 0)
        pieces << QString::fromStdString(words::count("{n, plural, other {# more}}", static_cast<long long>(leftOut)));
    return tr("The last sync: %1").arg(pieces.join(QStringLiteral(", ")));
}

QVariantList NoteRows::toVariant(const std::vector<Row>& rows)
{
    QVariantList list;
    for (const Row& row : rows) {
        // These keys are the names QML reads from each row.
        list.append(QVariantMap{{QStringLiteral("symbol"), row.symbol},
                                {QStringLiteral("tone"), static_cast<int>(row.tone)},
                                {QStringLiteral("path"), row.path},
                                {QStringLiteral("reason"), row.reason}});
    }
    return list;
}

}  // namespace kolvar::app
