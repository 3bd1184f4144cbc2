/*
 * Keeps one restore and one rescue function, each null until registered, and runs them after
 * removing the unfinished file, so that an abrupt end still cleans up.
 */
#include "ending/end_steps.h"

#include "ending/unfinished_file.h"

namespace doduv {

namespace {

void (*volatile restoreStep)() noexcept = nullptr;
const char* (*volatile rescueStep)(bool) noexcept = nullptr;

}  // namespace

void setRestoreStep(void (*restore)() noexcept) { restoreStep = restore; }

void setRescueStep(const char* (*rescue)(bool sync) noexcept) { rescueStep = rescue; }

const char* runEndSteps(bool sync) noexcept {
    removeUnfinishedFile();
    // Read once into a local, so the test and the call use the same pointer.
    if (auto restore = restoreStep) restore();
    auto rescue = rescueStep;
    return rescue ? rescue(sync) : "";
}

}  // namespace doduv
