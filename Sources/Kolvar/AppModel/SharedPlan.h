#pragma once

#include <memory>
#include <optional>

#include "Models/SyncPlan.h"

namespace kolvar {

// The plan a pair's runtime state shows. Views copy the state on every
// update; a plan of a hundred thousand changes with its two scanned trees
// would cost tens of milliseconds a copy, so the state holds it shared and
// never changes it once made: a copy is a pointer. Reads like an optional.
class SharedPlan {
public:
    SharedPlan() = default;
    SharedPlan(std::nullopt_t) {}
    SharedPlan(SyncPlan plan) : plan_(std::make_shared<const SyncPlan>(std::move(plan))) {}
    SharedPlan(std::optional<SyncPlan> plan)
    {
        if (plan) plan_ = std::make_shared<const SyncPlan>(std::move(*plan));
    }

    bool has_value() const { return plan_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const SyncPlan& operator*() const { return *plan_; }
    const SyncPlan* operator->() const { return plan_.get(); }
    void reset() { plan_.reset(); }

    // The same plan object, or two plans with equal contents.
    friend bool operator==(const SharedPlan& a, const SharedPlan& b)
    {
        return a.plan_ == b.plan_ || (a.plan_ && b.plan_ && *a.plan_ == *b.plan_);
    }
    // True only for the very same plan object: cheap, for views that redraw.
    bool isSameObject(const SharedPlan& other) const { return plan_ == other.plan_; }

private:
    std::shared_ptr<const SyncPlan> plan_;
};

}  // namespace kolvar
