#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>
#include <functional>

#include "PairRuntime.h"

namespace kolvar {

// The transient state of every pair (PairRuntime), kept apart from the
// stored pairs. A pair without an entry reads as a fresh record; entries are
// made by the first change that asks for one.
//
// Threads: main thread only.
class PairRuntimes : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    PairRuntime state(const QUuid& id) const { return entries_.value(id); }
    bool isBusy(const QUuid& id) const { return state(id).isBusy(); }
    QList<QUuid> ids() const { return entries_.keys(); }

    // Applies `change` to the pair's entry, making a fresh one first when
    // `create` is set; without an entry and without `create`, nothing.
    void change(const QUuid& id, bool create, const std::function<void(PairRuntime&)>& change);
    // Drops the pair's entry; announces it only when there was one.
    void remove(const QUuid& id);

signals:
    void changed(const QUuid& id);

private:
    QHash<QUuid, PairRuntime> entries_;
};

}  // namespace kolvar
