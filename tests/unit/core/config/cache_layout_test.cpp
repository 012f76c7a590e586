/*
 * Tests cache_layout's format and parse, a writer and reader for the one fixed layout of the cache
 * file, against the general TOML path (parse_toml, test::format_toml, cache::cache_to_toml,
 * cache::parse_cache). varied_caches supplies caches with merge fields, empty provider and kind
 * maps, awkward and value-like names, and several hundred records. format must produce exactly
 * what the TOML writer produces and parse must read it back. On any text it accepts, parse must
 * agree with the TOML reader, and for every other text it must return nullopt rather than a
 * different cache.
 */
#include "core/config/cache_layout.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/toml_values.hpp"
#include "support/errors.hpp"
#include "support/toml_format.hpp"

namespace fennowick::core::config::cache_layout {
namespace {

using cache::DeployCache;

// Texts that need quoting or escapes as keys or values, with every kind of
// byte a UTF-8 text can hold.
const std::vector<std::string> AWKWARD = {
    "",
    "a.b",
    "with space",
    "quote\"'",
    "back\\slash",
    "[x]",
    "#comment",
    "=",
    "'''",
    "\"\"\"",
    "line\nbreak",
    "cr\rlf",
    "tab\t\b\f",
    "\x01\x1F\x7F",
    std::string("nul\0byte", 8),
    "caf\xC3\xA9",
    "\xE4\xB8\xAD\xE6\x96\x87",
    "\xF0\x9F\x98\x80",
    "\xEF\xBB\xBF"
    "bom",
    "\xEF\xBF\xBF",
    "\xF4\x8F\xBF\xBF",
    "\xE2\x80\xA8",
    "\\u0041",
    "C:\\Users\\me\\a b.md",
};

// Bare keys that would read as other values elsewhere in TOML.
const std::vector<std::string> VALUE_LIKE = {"1", "-", "_", "true", "inf", "nan", "1e5", "0x10"};

// Each text serves as a provider name, an item name, a hash, part of a target, a kind name and a
// bare target, so it is quoted in every position the file has.
DeployCache with_records(const std::vector<std::string>& texts) {
  DeployCache cache;
  for (const auto& text : texts) {
    cache::insert_entry(cache, text, "skill", text, {text, "/w/" + text});
    cache::insert_entry(cache, "p", text, "_", {"h", text});
    cache::insert_entry(cache, "p", "command", text, {text, "t"});
  }
  return cache;
}

// The vector starts with one default, empty cache.
std::vector<DeployCache> varied_caches() {
  std::vector<DeployCache> caches(1);
  DeployCache two;
  cache::insert_entry(two, "mycode", "command", "hello", {"h1", "/w/.mycode/commands/hello.md"});
  cache::insert_entry(two, "mycode", "mcp", "_", {"h2", "/w/.mycode/mcp.json"});
  caches.push_back(two);
  DeployCache merges = two;
  // insert_entry replaces the plain mcp record with one tagged for a JSON merge.
  cache::insert_entry(merges, "mycode", "mcp", "_", {"h2", "/w/settings.json", "json"});
  cache::insert_entry(merges, "other", "mcp", "_", {"h3", "/w/.other/mcp.toml", "none"});
  // A merge value with a line break and quotes must be escaped inside the string.
  cache::insert_entry(merges, "third", "mcp", "_", {"h4", "/w/x.yaml", "line\n\"quoted\""});
  cache::insert_entry(merges, "fourth", "mcp", "_",
                      {"h5", "/w/y.toml", "toml", R"({"k":{"merged":"h","before":"k = 'x'\n"}})"});
  caches.push_back(merges);
  DeployCache empty_maps = two;
  // operator[] creates empty maps, giving a provider with no kinds and, below, kinds with no
  // items.
  empty_maps.providers["idle"];
  empty_maps.providers["mycode"]["skill"];
  empty_maps.providers["\xC3\xA9mpty \"one\""];
  empty_maps.providers["z"]["kind with space"];
  caches.push_back(empty_maps);
  DeployCache only_empty;
  only_empty.providers["a"];
  only_empty.providers["b"]["c"];
  caches.push_back(only_empty);
  caches.push_back(with_records(AWKWARD));
  caches.push_back(with_records(VALUE_LIKE));
  DeployCache many;
  // Names take one of three prefixes and share providers and kinds, so ordering across mixed
  // prefixes is exercised; for example i = 4 gives "a4" under prov0 as a skill.
  for (int i = 0; i < 300; ++i) {
    const std::string name = (i % 3 == 0 ? "B" : i % 3 == 1 ? "a" : "\xC3\xA9") + std::to_string(i);
    cache::insert_entry(many, "prov" + std::to_string(i % 4), i % 2 ? "command" : "skill", name,
                        {std::string(64, 'f'), "/w/" + name + ".md"});
  }
  caches.push_back(many);
  return caches;
}

// What the general TOML reader makes of `text`: the comment line in front
// keeps the layout reader out.
DeployCache read_as_toml(const std::string& text) {
  return cache::parse_cache("# \n" + text);
}

// Both general writers must agree with format byte for byte.
TEST(CacheLayout, WritesWhatTheTomlWriterWrites) {
  for (const DeployCache& cache : varied_caches()) {
    const std::string text = format(cache);
    EXPECT_EQ(test::format_toml(parse_toml(text)), text);
    EXPECT_EQ(cache::cache_to_toml(cache), text);
  }
}

// Extra blank lines before and after the text are accepted as well.
TEST(CacheLayout, ReadsBackWhatItWrites) {
  for (const DeployCache& cache : varied_caches()) {
    const std::string text = format(cache);
    EXPECT_EQ(parse(text), cache) << text;
    EXPECT_EQ(read_as_toml(text), cache) << text;
    EXPECT_EQ(parse("\n\n" + text + "\n\n"), cache) << text;
  }
}

TEST(CacheLayout, ReadsAsTheTomlReaderDoes) {
  // Every text below is one the layout reader accepts.
  const std::string entry = "hash = \"h\"\ntarget = \"t\"\n";
  const std::vector<std::string> texts = {
      "",
      "\n\n\n",
      "[providers.p]\n",
      "[providers.p.f]\n",
      "[providers.p.f.i]\n" + entry,
      // Tables without the empty line between them, in any order.
      "[providers.q.f.b]\n" + entry + "[providers.p.f.a]\n" + entry + "[providers.q.f.a]\n" +
          entry + "[providers.q.g]\n" + "[providers.r]\n",
      "[providers.1.5.true]\n" + entry,
      "[providers.\"\".\"a.b\".\"x y\"]\n" + entry,
      "[providers.\"plain\".f.i]\n" + entry + "[providers.plain.f.j]\n" + entry,
      "[providers.p.f.i]\nhash = \"\"\ntarget = \"\"\n",
      "[providers.p.f.i]\nhash = \"h\"\nmerge = \"json\"\ntarget = \"t\"\n",
      "[providers.p.f.i]\nhash = \"h\"\nmerge = \"json\"\nmerged = \"{}\"\ntarget = \"t\"\n",
      "[providers.p.f.i]\nhash = \"h\"\nmerged = \"{}\"\ntarget = \"t\"\n",
      "[providers.p.f.i]\nhash = \"\\b\\t\\n\\f\\r\\\"\\\\\"\ntarget = \"\\u0000\\u007F\\u001f\"\n",
      "[providers.\"\\u00e9\\u00E9\".f.i]\nhash = \"\\U0001F600\\U0010FFFF\"\ntarget = "
      "\"\\uFFFF\\uFEFF\\u2028\"\n",
      "[providers.\"caf\xC3\xA9\".f.i]\nhash = \"\xF0\x9F\x98\x80\xE4\xB8\xAD\"\ntarget = "
      "\"\xEF\xBB\xBF\xF4\x8F\xBF\xBF\"\n",
  };
  for (const std::string& text : texts) {
    const auto read = parse(text);
    // ASSERT stops at a text parse declined, so *read below is never taken from an empty optional.
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, read_as_toml(text)) << text;
    // parse_cache returns the same cache as parse on each accepted text.
    EXPECT_EQ(cache::parse_cache(text), *read) << text;
  }
}

// Each text is a near miss that parse must decline, whether or not the TOML reader would accept
// it.
TEST(CacheLayout, DeclinesEveryOtherText) {
  const std::string header = "[providers.p.f.i]\n";
  const std::string entry = "hash = \"h\"\ntarget = \"t\"\n";
  const std::string item = header + entry;
  // Builds an otherwise valid record whose hash string holds the given raw text.
  const auto with_hash = [&](const std::string& hash) {
    return header + "hash = \"" + hash + "\"\ntarget = \"t\"\n";
  };
  const std::vector<std::string> texts = {
      // After the last line feed, or other line ends.
      "[providers.p.f.i]\nhash = \"h\"\ntarget = \"t\"",
      item + " ",
      item + "\t",
      item + "\r\n",
      "[providers.p.f.i]\r\nhash = \"h\"\r\ntarget = \"t\"\r\n",
      "\xEF\xBB\xBF" + item,
      // Comments and other spacing.
      "# note\n" + item,
      header + entry + "# note\n",
      "[providers.p.f.i] # note\n" + entry,
      header + "hash = \"h\" # note\ntarget = \"t\"\n",
      "[ providers.p.f.i]\n" + entry,
      "[providers.p.f.i] \n" + entry,
      "[providers . p.f.i]\n" + entry,
      header + "hash= \"h\"\ntarget = \"t\"\n",
      header + "hash =  \"h\"\ntarget = \"t\"\n",
      header + " hash = \"h\"\ntarget = \"t\"\n",
      header + "hash = \"h\"\n\ntarget = \"t\"\n",
      // Other string and key forms.
      header + "hash = 'h'\ntarget = \"t\"\n",
      header + "hash = \"\"\"h\"\"\"\ntarget = \"t\"\n",
      header + "hash = \"\"\"\nh\"\"\"\ntarget = \"t\"\n",
      "[providers.'p'.f.i]\n" + entry,
      "[\"providers\".p.f.i]\n" + entry,
      "[providers.caf\xC3\xA9.f.i]\n" + entry,
      "[providers..f.i]\n" + entry,
      header + "\"hash\" = \"h\"\ntarget = \"t\"\n",
      header + "hash.x = \"h\"\ntarget = \"t\"\n",
      "[[providers.p.f.i]]\n" + entry,
      "[providers.p.f]\ni = {hash = \"h\", target = \"t\"}\n",
      "providers.p.f.i.hash = \"h\"\n",
      // Other tables and keys.
      "[providers]\n",
      "[providers]\n" + item,
      "[providers.p.f.i.j]\n" + entry,
      "[providers.p.f.i]x\n" + entry,
      "[other]\n",
      header + "hash = \"h\"\n",
      header + "target = \"t\"\nhash = \"h\"\n",
      header + entry + "extra = \"x\"\n",
      header + entry + "merge = \"json\"\n",
      header + "hash = \"h\"\nmerge = \"json\"\nmerge = \"json\"\ntarget = \"t\"\n",
      header + "hash = \"h\"\nmerge = true\ntarget = \"t\"\n",
      header + "hash = 1\ntarget = \"t\"\n",
      "[providers.p]\nkey = \"v\"\n",
      "[providers.p.f]\nkey = \"v\"\n",
      // Tables defined twice or reopened.
      item + item,
      item + "[providers.p.f.\"i\"]\n" + entry,
      "[providers.p]\n[providers.p]\n",
      "[providers.p.f]\n[providers.p.f]\n",
      "[providers.p]\n" + item,
      "[providers.p]\n[providers.p.f]\n",
      "[providers.p.f]\n" + item,
      item + "[providers.p.f]\n",
      item + "[providers.p]\n",
      header + "hash = \"h\"\nhash = \"h\"\ntarget = \"t\"\n",
      // Escapes not decoded, control characters, text that is not UTF-8.
      with_hash("\\e"),
      with_hash("\\x41"),
      with_hash("\\a"),
      with_hash("\\ "),
      with_hash("\\u12"),
      with_hash("\\u12G4"),
      with_hash("\\uD800"),
      with_hash("\\uDFFF"),
      with_hash("\\U00110000"),
      with_hash("\\UFFFFFFFF"),
      header + "hash = \"h\\",
      header + "hash = \"h",
      with_hash("\t"),
      with_hash("\x01"),
      with_hash("\x7F"),
      with_hash("line\nbreak"),
      with_hash("\xFF"),
      with_hash("\x80"),
      with_hash("\xC0\x80"),
      with_hash("\xED\xA0\x80"),
      with_hash("\xF4\x90\x80\x80"),
      with_hash("\xE2\x82"),
      with_hash("\xE2\x82"
                "a"),
      "[providers.\"\xFF\".f.i]\n" + entry,
  };
  // Declining means nullopt, not an error and not a partial cache.
  for (const std::string& text : texts) {
    EXPECT_EQ(parse(text), std::nullopt) << text;
  }
}

// The writer copies the bytes into the quoted key unchanged; the layout reader declines them, and
// the general reader fails with its position.
TEST(CacheLayout, BytesThatAreNotUtf8AreWrittenAsTheyAreAndReadAsAFault) {
  DeployCache cache;
  cache::insert_entry(cache, "p", "skill", "a\xFF", {"h", "t"});
  const std::string text = format(cache);
  EXPECT_EQ(text, "[providers.p.skill.\"a\xFF\"]\nhash = \"h\"\ntarget = \"t\"\n");
  EXPECT_EQ(parse(text), std::nullopt);
  EXPECT_EQ(test::error_chain_of([&] { cache::parse_cache(text); }),
            std::vector<std::string>{"Encountered invalid utf-8 sequence at line 1 column 21"});
}

}  // namespace
}  // namespace fennowick::core::config::cache_layout
