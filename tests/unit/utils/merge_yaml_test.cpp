/*
 * Checks the YAML merge by its exact output text. A rendered mapping that equals the existing one
 * by value, however it is styled, leaves the text unchanged, and so does an empty one. Otherwise
 * only the top-level entries it sets are rewritten, in block style, and new keys are appended. The
 * comments before and beside untouched entries and the file's CRLF line ends are kept. The string
 * '1' against the number 1 counts as a change. An anchor and alias, a flow mapping at the root or
 * a document-end marker cause the whole mapping to be written anew, with aliases expanded.
 */
#include <gtest/gtest.h>

#include "unit/utils/merge_case.hpp"
#include "utils/merge.hpp"

namespace fennowick::utils::merge {
namespace {

// A flow list and a flow map, the map's keys out of order, and extra spaces after model:.
constexpr const char* kept = "# keep me\nmodel:   gpt\nlist: [1, 2]\nmap: {b: 2, a: 1}\n";

// The first case renders the same values in block style with the keys reordered.
INSTANTIATE_TEST_SUITE_P(
    MergeYamlUnchanged, MergeContent,
    ::testing::Values(MergeCase{"config.yaml", kept,
                                "list:\n  - 1\n  - 2\nmodel: gpt\nmap: {a: 1, b: 2}\n", kept},
                      MergeCase{"config.yaml", kept, "{}", kept}));

// Entries that were not set keep their text, and so do the comments around
// them; the comments above a key stay with that key.
INSTANTIATE_TEST_SUITE_P(
    MergeYamlKeepsUntouchedText, MergeContent,
    ::testing::Values(
        MergeCase{"config.yaml", R"(# Agent settings
model: gpt   # the default

# servers below
servers:
  old:
    command: x
  # last server
# trailing
)",
                  "servers:\n  new:\n    command: y\nextra: [1]\n", R"(# Agent settings
model: gpt   # the default

# servers below
servers:
  new:
    command: "y"
# trailing
extra:
  - 1
)"},
        MergeCase{"config.yaml", "b: 1\na: x\n", "a: z\nc: [1, 2]\n",
                  "b: 1\na: z\nc:\n  - 1\n  - 2\n"},
        MergeCase{"config.yaml", "num: 1\n", "num: 1.0\n", "num: 1.0\n"},
        MergeCase{"config.yaml", "v: '1'\nw:  2\n", "v: 1\n", "v: 1\nw:  2\n"},
        MergeCase{"config.yaml", "---\n# head\na: 1\n", "a: 2\n", "---\n# head\na: 2\n"},
        MergeCase{"config.yaml", "a: 1\nb: 2", "c: 3\n", "a: 1\nb: 2\nc: 3\n"},
        MergeCase{"config.yaml", "a: 1\r\nb: 2\r\n", "b: [3]\n", "a: 1\r\nb:\r\n  - 3\r\n"},
        MergeCase{"config.yaml", "list:\n- a\n- b\nx: 1  # one\n", "list: [c]\n",
                  "list:\n  - c\nx: 1  # one\n"},
        MergeCase{"config.yaml", "notes: |\n  one\n\n  # inside the text\nkeep: 1\n", "keep: 2\n",
                  "notes: |\n  one\n\n  # inside the text\nkeep: 2\n"}));

// Where entries cannot be rewritten one by one, the whole mapping is written.
INSTANTIATE_TEST_SUITE_P(
    MergeYamlWritesWholeMapping, MergeContent,
    ::testing::Values(MergeCase{"config.yaml", "base: &b {x: 1}\nuse: *b  # shared\n",
                                "base: {x: 2}\n", "base:\n  x: 2\nuse:\n  x: 1\n"},
                      MergeCase{"config.yaml", "{a: 1, b: 2}  # flow\n", "b: 3\n", "a: 1\nb: 3\n"},
                      MergeCase{"config.yaml", "a: 1\n...\n", "b: 2\n", "a: 1\nb: 2\n"}));

}  // namespace
}  // namespace fennowick::utils::merge
