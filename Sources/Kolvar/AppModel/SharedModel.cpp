/*
 * Publishes the owned model as the shared one on construction, and shuts it down before
 * unpublishing it.
 */
#include "SharedModel.h"

namespace kolvar {

SharedModel::SharedModel(AppModel::Options options) : model_(std::make_unique<AppModel>(std::move(options)))
{
    AppModel::setShared(model_.get());
}

SharedModel::~SharedModel()
{
    model_->shutdown();
    AppModel::setShared(nullptr);
}

}  // namespace kolvar
