#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quorvane::test {

// Names the runs of a test written once for both ways of working on files: the parameter is
// true for whole files in memory and false for work directly in the files.
inline std::string ModeName(const ::testing::TestParamInfo<bool>& mode) {
  return mode.param ? "WholeFile" : "Direct";
}

}  // namespace quorvane::test
