#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

#include "SupportFolderLock.h"

namespace kolvar {

// The process that owns the stored pairs while this one waits for them.
struct StoreOwner {
    // The owner's command name ("kolvar-cli"); empty when it cannot be read.
    QString name;
    std::optional<qint64> pid;

    friend bool operator==(const StoreOwner&, const StoreOwner&) = default;
};

// The process that holds `lock`, after this process failed to take it.
StoreOwner storeOwnerOf(const SupportFolderLock& lock);

// Whether this process owns the support folder, and waiting for it when
// another one does. claim() takes the SupportFolderLock at once when it is
// free; otherwise it notes who holds it and tries again every
// `retryInterval`, until the lock is taken (then `taken` is emitted, once)
// or this object goes. The lock is released with this object.
//
// Threads: main thread only.
class StoreOwnership : public QObject {
    Q_OBJECT

public:
    StoreOwnership(QString supportDir, std::chrono::milliseconds retryInterval, QObject* parent = nullptr);

    // True when this process holds the lock after the call.
    bool claim();
    bool isOwned() const { return lock_.isLocked(); }
    // The other process while this one waits; none once owned.
    const std::optional<StoreOwner>& owner() const { return owner_; }

    // The sentence a window shows while another process owns the pairs;
    // "" for none.
    static QString notice(const std::optional<StoreOwner>& owner);

signals:
    void taken();
    // The waiting owner's name or pid changed.
    void ownerChanged();

private:
    void retry();
    void noteOwner();

    SupportFolderLock lock_;
    QTimer retry_;
    std::optional<StoreOwner> owner_;
};

}  // namespace kolvar
