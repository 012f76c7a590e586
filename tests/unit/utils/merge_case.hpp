// One row of the merge-result tables that each format's tests fill.
#pragma once

#include <gtest/gtest.h>

namespace fennowick::utils::merge {

struct MergeCase {
  const char* path;
  const char* existing;
  const char* rendered;
  const char* merged;
};

/// Checks that merge_content(path, existing, rendered) gives merged.
class MergeContent : public ::testing::TestWithParam<MergeCase> {};

}  // namespace fennowick::utils::merge
