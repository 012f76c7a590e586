// Edits of top-level entries: what is replaced, where new lines go, and what stays untouched.
#include <functional>

#include <gtest/gtest.h>
#include <tomledit/document.hpp>

#include "toml_view.hpp"

namespace tomledit {
namespace {

// Sets every top-level entry of `rendered` in `existing`, the way a merge into a file does.
std::string merge(std::string_view existing, std::string_view rendered) {
  // replace refuses a key the document lacks and insert one it has, so each key goes to the
  // matching edit.
  Document document = Document::parse(existing);
  Document update = Document::parse(rendered);
  for (const std::string& key : update.top_level_keys()) {
    if (document.contains(key))
      document.replace(key, update);
    else
      document.insert(key, update);
  }
  return document.to_string();
}

// toml++'s reading of `existing` with every top-level key of `rendered` set to its value there.
std::string expected_content(std::string_view existing, std::string_view rendered) {
  // insert_or_assign swaps out the whole top-level entry, the same unit replace works on; in the
  // first case below, servers.extra, [servers.sub] and [[servers.list]] all go.
  toml::table merged = toml::parse(existing);
  for (auto&& [key, value] : toml::parse(rendered))
    merged.insert_or_assign(key, value);
  return testing::canonical(merged);
}

struct MergeCase {
  const char* name;
  const char* existing;
  const char* rendered;
  const char* merged;
};

// Each case gives the exact expected text; in the first, the new [servers] takes the place of
// [servers.sub], its first table, while the dotted servers.extra line and [[servers.list]] vanish
// and "# last" stays at the end.
const MergeCase merge_cases[] = {
    {"comment above an untouched key stays; a whole table is replaced wherever it stands",
     "# model to use\nmodel = \"a\"\nservers.extra = true\n\n[other]\nk = 1\n\n[servers.sub]\n"
     "# inside\ny = 2 # old\n\n[[servers.list]]\nz = 3\n\n# last\n",
     "[servers]\nnew = \"yes\"\n",
     "# model to use\nmodel = \"a\"\n\n[other]\nk = 1\n\n[servers]\nnew = \"yes\"\n\n# last\n"},
    {"key/value replaced in place, keeping the comments around it",
     "# top\na = 1 # one\n# about b\nb = 2\n[t]\nc = 3\n", "b = \"two\"\n",
     "# top\na = 1 # one\n# about b\nb = \"two\"\n[t]\nc = 3\n"},
    {"key spelled in plain form, its decoration dropped",
     "  \"model\"   =   1\n'my key' = 2\n[ \"servers\" . x ]\n",
     "'model' = 10\n\"my key\" = 20\n[servers.y]\n", "model = 10\n\"my key\" = 20\n[servers.y]\n"},
    {"escaped key written as a basic string", "a = 1\n", "\"tab\\there\" = 1\n'quote\"d' = 2\n",
     "a = 1\n\"tab\\there\" = 1\n\"quote\\\"d\" = 2\n"},
    {"new key/value goes after the last root key/value, new table to the end",
     "a = 1\n\n# about t\n[t]\nx = 1", "b = 2\n[u]\ny = 2\n",
     "a = 1\nb = 2\n\n# about t\n[t]\nx = 1\n\n[u]\ny = 2\n"},
    {"without root key/values a new one goes below the last blank line above the first table",
     "# file header\n\n# about t\n[t]\n", "model = \"m\"\n",
     "# file header\n\nmodel = \"m\"\n# about t\n[t]\n"},
    {"table replaced by an inline value moves among the root key/values",
     "a = 1\n[servers]\nx = 1\n[t]\n", "servers = { x = 2 }\n",
     "a = 1\nservers = { x = 2 }\n[t]\n"},
    {"inline value replaced by a table moves to the end", "servers = { x = 2 }\n[t]\n",
     "[servers]\nx = 1\n", "[t]\n\n[servers]\nx = 1\n"},
    {"dotted keys and tables of one entry go to their own places", "a = 1\n[t]\n",
     "s.x = 1\n\n[s.sub]\ny = 2\n\n# more\n[[s.list]]\n",
     "a = 1\ns.x = 1\n[t]\n\n[s.sub]\ny = 2\n\n# more\n[[s.list]]\n"},
    {"an empty document takes the entries in order", "", "[t]\nx = 1\n", "[t]\nx = 1\n"},
    {"a CRLF document gets CRLF line breaks", "a = 1\r\n[t]\r\n", "b = 2\n[u]\n",
     "a = 1\r\nb = 2\r\n[t]\r\n\r\n[u]\r\n"},
    {"a byte order mark stays first", "\xEF\xBB\xBF[t]\n", "a = 1\n",
     "\xEF\xBB\xBF"
     "a = 1\n[t]\n"},
};

// Every case is checked twice: exact text, and content against toml++'s independent merge.
TEST(Edit, MergesTopLevelEntries) {
  for (const MergeCase& test : merge_cases) {
    SCOPED_TRACE(test.name);
    std::string merged = merge(test.existing, test.rendered);
    EXPECT_EQ(merged, test.merged);
    EXPECT_EQ(testing::canonical(merged), expected_content(test.existing, test.rendered));
  }
}

TEST(Edit, KeysKeepTheirPlaceWhenReplacedAndNewOnesComeLast) {
  // Worked trace: table b becomes the value b = 2, which moves among the root key/values; d goes
  // after the last of them; with a removed the text is "b = 2\nd = 1\n[c]\n", while top_level_keys
  // keeps b in its old place and puts d last.
  Document document = Document::parse("a = 1\n[b]\n[c]\n");
  Document update = Document::parse("d = 1\nb = 2\n");
  document.replace("b", update);
  document.insert("d", update);
  document.remove("a");
  EXPECT_EQ(document.top_level_keys(), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_FALSE(document.contains("a"));
  EXPECT_EQ(document.to_string(), "b = 2\nd = 1\n[c]\n");
}

TEST(Edit, ReplacesAnEntryTwiceAndFromItself) {
  // The value a = 2 is replaced by a table, which moves to the end behind a blank line; replacing
  // a from the same document then leaves the text as it was.
  Document document = Document::parse("x = 0\n[a]\nv = 1\n");
  document.replace("a", Document::parse("a = 2\n"));
  document.replace("a", Document::parse("[a]\nv = 3\n"));
  document.replace("a", document);
  EXPECT_EQ(document.to_string(), "x = 0\n\n[a]\nv = 3\n");
}

TEST(Edit, CopiedDocumentsAreIndependent) {
  Document original = Document::parse("a = 1\n");
  // The copy is edited alone; the original's text must not change.
  Document copy = original;
  copy.replace("a", Document::parse("a = 2\n"));
  EXPECT_EQ(original.to_string(), "a = 1\n");
  EXPECT_EQ(copy.to_string(), "a = 2\n");
}

TEST(Edit, RefusesKeysThatAreMissingOrPresent) {
  Document document = Document::parse("a = 1\n");
  Document other = Document::parse("b = 1\n");
  struct Refusal {
    std::function<void()> edit;
    const char* message;
  };
  // The target document is checked before the source: insert("a", document) fails because a is
  // present, though the source has it too. A key that needs quoting is shown quoted, as `"c d"`.
  const Refusal refusals[] = {
      {[&] { document.replace("b", other); },
       "cannot replace `b`: the document has no such top-level key"},
      {[&] { document.replace("a", other); },
       "cannot replace `a`: the other document has no such top-level key"},
      {[&] { document.insert("a", document); },
       "cannot insert `a`: the document has this top-level key already"},
      {[&] { document.insert("c d", other); },
       "cannot insert `\"c d\"`: the other document has no such top-level key"},
      {[&] { document.remove("b"); }, "cannot remove `b`: the document has no such top-level key"},
  };
  for (const Refusal& refusal : refusals) {
    try {
      refusal.edit();
      ADD_FAILURE() << "no error for: " << refusal.message;
    } catch (const Error& error) {
      // Catches Error, so each refusal must be thrown as Error or a type derived from it.
      EXPECT_STREQ(error.what(), refusal.message);
    }
  }
  // No refused edit may change the document.
  EXPECT_EQ(document.to_string(), "a = 1\n");
}

}  // namespace
}  // namespace tomledit
