/*
 * Builds the writing model only after taking the support folder's lock; otherwise it records the
 * lock's holder and leaves the model null.
 */
#include "OwnedStore.h"

namespace kolvar {

OwnedStore::OwnedStore(AppModel::Options options)
    : supportDir_(options.supportDir.isEmpty() ? AppModel::supportDir() : options.supportDir), lock_(supportDir_)
{
    if (!lock_.tryLock()) {
        owner_ = storeOwnerOf(lock_);
        return;
    }
    options.readOnly = false;
    model_ = std::make_unique<AppModel>(options);
}

}  // namespace kolvar
