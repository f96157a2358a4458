#pragma once
// The repair's own steps, without the scan that RepairStick checks the plan against first.
#include "protect/stick.h"

namespace kv::protect::detail {

// Takes the plan as it is, journaled, and puts back what was done when a step fails: RepairStick's
// work once the stick was found to be as the plan says. Raises as RepairStick does.
RepairReport TakePlan(const RepairPlan& plan, const RepairOptions& options);

}  // namespace kv::protect::detail
