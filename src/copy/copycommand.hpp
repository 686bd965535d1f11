#pragma once

#include "copy/copyrequest.hpp"
#include "core/progress.hpp"

namespace quorvane {

// Runs the stages of one checked COPY in their fixed order. Every check that needs the files
// but writes nothing runs first, so that a refusal leaves all files as they were.
void RunCopy(const CopyRequest& request, ProgressWindows& windows);

}  // namespace quorvane
