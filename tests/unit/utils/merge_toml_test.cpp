/*
 * Checks the TOML merge. Top-level keys that the rendered text sets replace the existing ones, and
 * keys and tables it adds are appended. The rest of the existing text, comments and spacing
 * included, is kept. One test reads the merged result back with toml++ to check the values.
 */
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "unit/utils/merge_case.hpp"
#include "utils/merge.hpp"

namespace fennowick::utils::merge {
namespace {

// Comments, uneven spacing, an inline table and a sub-table under [servers] show what survives the
// merge.
constexpr const char* existing_config = R"(# the model to use
model = "a"
# tuning
effort   =  "high"  # inline

[servers]
# old entry
old = { command = "x" }

[servers.extra]
url = "u"

[other]
k = 1
)";

constexpr const char* rendered_config = R"(model = "b"

[servers.new]
command = "y"
)";

// A quoted key and a dotted key are replaced too, and they lose their trailing comment. A new root
// key goes after the last root key and before the first table. An empty rendered text changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    MergeToml, MergeContent,
    ::testing::Values(
        // Comments outside the replaced entries stay, also the one above the
        // replaced `model`; a rendered [servers] replaces the existing one
        // whole, sub-tables included.
        MergeCase{"config.toml", existing_config, rendered_config, R"(# the model to use
model = "b"
# tuning
effort   =  "high"  # inline

[servers.new]
command = "y"

[other]
k = 1
)"},
        MergeCase{"config.toml", "\"model\" = \"a\"  # note\nservers.a.command = \"x\"\n",
                  "model = \"b\"\n[servers.b]\ncommand = \"y\"\n",
                  "model = \"b\"\n\n[servers.b]\ncommand = \"y\"\n"},
        MergeCase{"config.toml", "# top\nname = \"n\"\n\n[t]\nx = 1\n",
                  "added = true\n[fresh]\ny = 2\n",
                  "# top\nname = \"n\"\nadded = true\n\n[t]\nx = 1\n\n[fresh]\ny = 2\n"},
        MergeCase{"config.toml", "  a =   1 # spaced\n\n[ t ]\nb = 2\n", "",
                  "  a =   1 # spaced\n\n[ t ]\nb = 2\n"}));

TEST(MergeTomlContent, ReadsBackWithTheMergedValues) {
  const toml::table merged =
      toml::parse(merge_content("config.toml", existing_config, rendered_config));
  EXPECT_EQ(merged["model"].value<std::string>(), "b");
  EXPECT_EQ(merged["effort"].value<std::string>(), "high");
  EXPECT_EQ(merged["servers"]["new"]["command"].value<std::string>(), "y");
  // A size of one shows that old and [servers.extra] went with the replaced table.
  EXPECT_EQ(merged["servers"].as_table()->size(), 1u);
  EXPECT_EQ(merged["other"]["k"].value<int64_t>(), 1);
}

}  // namespace
}  // namespace fennowick::utils::merge
