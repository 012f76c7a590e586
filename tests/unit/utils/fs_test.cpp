#include "utils/fs.hpp"

#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace fennowick::utils::fs {
namespace {

TEST(WriteFile, CreatesParentsAndReplacesWholeContent) {
  test::TempDir dir;
  const auto file = dir.path() / "a" / "b" / "c.txt";
  write_file(file, "a longer first content");
  write_file(file, "short");
  EXPECT_EQ(test::read_file(file), "short");
  write_file(dir.path() / "bare", "x");
  EXPECT_EQ(read_to_string(dir.path() / "bare"), "x");
}

TEST(ReadToString, RejectsMissingAndInvalidUtf8) {
  test::TempDir dir;
  EXPECT_EQ(test::error_chain_of([&] { read_to_string(dir.path() / "missing"); }),
            std::vector<std::string>{"No such file or directory"});
  const auto bad = dir.write("bad", "\xff\xfe");
  EXPECT_THROW(read_to_string(bad), Error);
}

TEST(Symlink, ReplacesFilesAndLinksButNotDirectories) {
  test::TempDir dir;
  const auto source = dir.write("source.txt", "source");
  const auto other = dir.write("other.txt", "other");

  const auto over_file = dir.write("links/over-file", "old");
  symlink(source, over_file);
  EXPECT_EQ(std::filesystem::read_symlink(over_file), source);

  const auto over_link = dir.path() / "links" / "over-link";
  std::filesystem::create_symlink(other, over_link);
  symlink(source, over_link);
  EXPECT_EQ(std::filesystem::read_symlink(over_link), source);
  EXPECT_EQ(test::read_file(other), "other");

  const auto dangling = dir.path() / "links" / "dangling";
  std::filesystem::create_symlink(dir.path() / "nowhere", dangling);
  symlink(source, dangling);
  EXPECT_EQ(std::filesystem::read_symlink(dangling), source);

  const auto real_dir = dir.mkdir("links/real-dir");
  const auto chain = test::error_chain_of([&] { symlink(source, real_dir); });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front(), "unable to remove existing target " + real_dir.string());
  EXPECT_TRUE(std::filesystem::is_directory(real_dir));
}

TEST(Symlink, KeepsTargetTextAndCreatesParents) {
  test::TempDir dir;
  const auto link = dir.path() / "deep" / "er" / "link";
  symlink("../relative/missing", link);
  EXPECT_EQ(std::filesystem::read_symlink(link), "../relative/missing");
  const auto skill = dir.mkdir("skill");
  symlink(skill, dir.path() / "skill-link");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "skill-link"));
}

}  // namespace
}  // namespace fennowick::utils::fs
