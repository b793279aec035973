#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "AppModel.h"
#include "StoreOwnership.h"
#include "SupportFolderLock.h"

namespace kolvar {

// The stored pairs opened for writing by a process that runs one command
// over them (add, change or remove a pair, sync one, run the daemon). It
// takes the support folder's lock without waiting and holds it for as long
// as it lives, so that neither the app nor another command writes
// "pairs.json" meanwhile; when another process holds the lock, nothing is
// opened, and owner() says who that is. The model is closed before the lock
// is let go, so that a run it records is written while the store is still
// this process's.
//
// Threads: main thread only, with a QCoreApplication (the model's).
class OwnedStore {
public:
    // Takes the lock of options.supportDir (the user's support folder when
    // that is empty) and, once it holds it, opens a writing model with
    // `options`.
    explicit OwnedStore(AppModel::Options options);
    OwnedStore(const OwnedStore&) = delete;
    OwnedStore& operator=(const OwnedStore&) = delete;

    // The model over the stored pairs; null when the lock was not taken.
    AppModel* model() { return model_.get(); }
    // The process that holds the lock, when this object could not take it;
    // its id and name when they can be read.
    const std::optional<StoreOwner>& owner() const { return owner_; }
    const QString& supportDir() const { return supportDir_; }

private:
    QString supportDir_;
    SupportFolderLock lock_;
    std::optional<StoreOwner> owner_;
    std::unique_ptr<AppModel> model_;
};

}  // namespace kolvar
