#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <vector>

#include "RunRecord.h"

namespace kolvar::app {

// The history card's rows: the first six records of a pair's history (the
// newest runs), with their texts. Main thread only.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by PairScreen")

public:
    enum Role {
        SummaryRole = Qt::UserRole + 1,  // QString
        DetailRole,                      // QString
        BytesRole,                       // QString, "" when nothing was copied
        MarkSymbolRole,                  // QString
        MarkToneRole,                    // int, a DotTone
        NotesRole,                       // QVariantList, the items the run
                                         // named (NoteRows); empty when none
    };
    Q_ENUM(Role)

    explicit HistoryListModel(QObject* parent = nullptr);

    // Takes the pair's history, newest first; rebuilds only when the rows
    // it shows differ.
    void setHistory(const std::vector<RunRecord>& history);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<RunRecord> records_;
};

}  // namespace kolvar::app
