/*
 * Covers the instruction feature: the template context puts the text under instruction.content,
 * and load_instruction reads INSTRUCTIONS.md from the app folder into a one-item list.
 */
#include "core/features/instruction.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/errors.hpp"
#include "unit/core/features/workspace.hpp"

namespace fennowick::core::features::instruction {
namespace {

TEST(InstructionContext, ContentUnderInstruction) {
  EXPECT_EQ(template_context("Be brief.\n").dump(), R"({"instruction":{"content":"Be brief.\n"}})");
}

TEST(InstructionLoad, WholeTextAsReadEvenWhenEmpty) {
  // The text is neither trimmed nor normalized: CRLF, leading spaces and trailing blank lines come
  // back as written, and an empty file still gives one item.
  for (const char* text : {"", "  # Rules\r\n\r\nBe kind.\n\n"}) {
    test::Workspace workspace;
    workspace.write("INSTRUCTIONS.md", text);
    EXPECT_EQ(load_instruction(workspace.app()), std::vector<std::string>{text});
  }
}

TEST(InstructionLoad, MissingFileFailsWithTheFileSystemErrorAlone) {
  test::Workspace workspace;
  // The chain holds only the platform's message for a missing file; system_message builds it so
  // the check does not depend on its wording.
  EXPECT_EQ(test::error_chain_of([&] { load_instruction(workspace.app()); }),
            std::vector<std::string>{test::system_message(std::errc::no_such_file_or_directory)});
}

}  // namespace
}  // namespace fennowick::core::features::instruction
