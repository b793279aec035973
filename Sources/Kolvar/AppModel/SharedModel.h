#pragma once

#include <memory>

#include "AppModel.h"

namespace kolvar {

// The owner of the process's model: AppModel::shared() returns its model
// while it lives. main() makes it after the QCoreApplication and before
// anything reads the model, and it goes before the application object: its
// end shuts the model down in order (runs stopped between items and waited
// for, watchers and timers gone) and then destroys it. One at a time.
class SharedModel {
public:
    explicit SharedModel(AppModel::Options options = {});
    ~SharedModel();
    SharedModel(const SharedModel&) = delete;
    SharedModel& operator=(const SharedModel&) = delete;

    AppModel& model() { return *model_; }

private:
    std::unique_ptr<AppModel> model_;
};

}  // namespace kolvar
