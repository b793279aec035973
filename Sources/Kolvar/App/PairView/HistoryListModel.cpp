/*
 * Presents a capped copy of a pair's run history to QML as a flat list. Each role's text is worked
 * out from the stored RunRecord on every data() call by HistoryRules or NoteRows, so no formatted
 * text is cached.
 */
#include "PairView/HistoryListModel.h"

#include <algorithm>

#include "PairView/HistoryRules.h"
#include "PairView/NoteRows.h"
#include "Theme/Format.h"

namespace kolvar::app {

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

void HistoryListModel::setHistory(const std::vector<RunRecord>& history)
{
    // Keeps at most rowLimit (6) records; a shorter history is taken whole.
    const auto shown = std::min<std::size_t>(history.size(), HistoryRules::rowLimit);
    std::vector<RunRecord> records(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(shown));
    // An unchanged set of rows skips the reset, which would otherwise make views rebuild every
    // delegate.
    if (records == records_) return;
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid and out-of-range rows before indexing `records_`.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RunRecord& record = records_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SummaryRole: return HistoryRules::summary(record);
    case DetailRole: return HistoryRules::detail(record, Format::userLocale());
    case BytesRole: return HistoryRules::bytesText(record);
    case MarkSymbolRole: return HistoryRules::markSymbol(record);
    // The tone goes to QML as a plain int.
    case MarkToneRole: return static_cast<int>(HistoryRules::markTone(record));
    // The run's notes are built into QML maps anew on each read.
    case NotesRole: return NoteRows::toVariant(NoteRows::ofRun(record.notes, record.notesLeftOut));
    }
    return {};
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {{SummaryRole, "summary"},
            {DetailRole, "detail"},
            {BytesRole, "bytes"},
            {MarkSymbolRole, "markSymbol"},
            {MarkToneRole, "markTone"},
            {NotesRole, "notes"}};
}

}  // namespace kolvar::app
