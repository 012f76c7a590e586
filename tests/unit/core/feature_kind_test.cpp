/*
 * Checks the name tables of every feature kind, and how feature modes are parsed and defaulted.
 * Each table row gives one kind's display text, its key under features and its key in a template
 * context. The test checks each mapping forward and the two reverse lookups back, then checks that
 * lookups match text exactly. The mode tests pin the exact error for unknown spellings, a round
 * trip through a JSON value, and which kind names default to link rather than template.
 */
#include "core/features/feature_kind.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/feature_mode.hpp"
#include "support/errors.hpp"

namespace fennowick::core {
namespace {

using config::FeatureMode;
using features::FeatureKind;

TEST(FeatureKind, NamesInEveryPlace) {
  // The three names one kind must map to; text and features_key are also fed back through the
  // reverse lookups.
  struct Row {
    FeatureKind kind;
    const char* text;
    const char* features_key;
    const char* context_key;
  };
  // agent_ignore is the only row whose display text differs from both keys, so it shows that each
  // lookup reads its own column.
  for (const Row& row :
       {Row{FeatureKind::command, "command", "commands", "command"},
        Row{FeatureKind::instruction, "instruction", "instructions", "instruction"},
        Row{FeatureKind::mcp, "mcp", "mcp", "mcp"},
        Row{FeatureKind::skill, "skill", "skills", "skill"},
        Row{FeatureKind::agent_ignore, "agent-ignore", "ignore", "ignore"}}) {
    EXPECT_EQ(features::display_feature_kind(row.kind), row.text);
    EXPECT_EQ(features::features_key(row.kind), row.features_key);
    EXPECT_EQ(features::context_key(row.kind), row.context_key);
    EXPECT_EQ(features::feature_kind_from_text(row.text), row.kind);
    EXPECT_EQ(features::feature_kind_from_features_key(row.features_key), row.kind);
  }
  // Names follow row order, joined by a comma and a space, with no separator after the last.
  EXPECT_EQ(features::feature_names_joined(), "command, instruction, mcp, skill, agent-ignore");
  // Each rejected text is a valid name in another case or column, so the lookup must not fold case
  // or accept keys; the empty string also gives nullopt.
  for (const char* other : {"Command", "skills", "ignore", ""})
    EXPECT_EQ(features::feature_kind_from_text(other), std::nullopt) << other;
  // command and agent-ignore are display texts, not feature keys, so the key lookup must refuse
  // them.
  for (const char* other : {"Commands", "command", "agent-ignore", ""})
    EXPECT_EQ(features::feature_kind_from_features_key(other), std::nullopt) << other;
}

TEST(FeatureMode, ParsesExactTextOnly) {
  EXPECT_EQ(config::parse_feature_mode("link"), FeatureMode::link);
  EXPECT_EQ(config::parse_feature_mode("template"), FeatureMode::template_);
  // Wrong case, a plural, a leading space and the empty string are all refused, each with a
  // single-message chain that quotes the bad text.
  for (const char* bad : {"Link", "templates", " link", ""}) {
    EXPECT_EQ(test::error_chain_of([&] { config::parse_feature_mode(bad); }),
              std::vector<std::string>{"unknown variant `" + std::string(bad) +
                                       "`, expected `link` or `template`"});
  }
}

TEST(FeatureMode, TextAndJsonRoundTrip) {
  for (FeatureMode mode : {FeatureMode::link, FeatureMode::template_}) {
    // The JSON value is a string that parse_feature_mode turns back into the same mode.
    const auto json = config::feature_mode_to_json_value(mode);
    EXPECT_EQ(config::parse_feature_mode(json.get<std::string>()), mode);
  }
  EXPECT_EQ(config::feature_mode_to_json_value(FeatureMode::template_), "template");
}

TEST(FeatureMode, DefaultsByKindText) {
  EXPECT_EQ(config::default_feature_mode("skill"), FeatureMode::link);
  EXPECT_EQ(config::default_feature_mode("agent-ignore"), FeatureMode::link);
  // Every other kind text falls to template, including one that names no kind, such as other.
  for (const char* kind : {"command", "instruction", "mcp", "other"}) {
    EXPECT_EQ(config::default_feature_mode(kind), FeatureMode::template_);
  }
}

}  // namespace
}  // namespace fennowick::core
