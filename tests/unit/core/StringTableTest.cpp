/*
 * Loads Halvo/halvo.str from the working folder through CHLoader::LoadStringTable and checks what
 * ends up in the global g_StringTable. It covers which lines become key and text pairs, what a
 * missing file does, and that the shipped table loads. Each test clears the table before and after
 * it runs, and runs inside its own temporary folder, so no test sees another's entries.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Halvo/files/HLoader.h"
#include "Halvo/core/HStringTable.h"
#include "support/TestUtil.h"

namespace {

using testutil::LogCapture;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

class StringTableTest : public ::testing::Test {
 protected:
  void SetUp() override { g_StringTable.clear(); }
  void TearDown() override { g_StringTable.clear(); }

  // Copies the table into an ordered map so that a whole-table comparison does not depend on the
  // table's own iteration order.
  static std::map<std::string, std::string> Sorted() { return {g_StringTable.begin(), g_StringTable.end()}; }

  TempDir m_Dir;
};

TEST_F(StringTableTest, LoadsKeysAndTexts) {
  WriteFile("Halvo/halvo.str",
            "// texts of the game\r\n"
            "title^Torvik Ascent\r\n"
            "dup^first\n"
            "dup^second\n"
            "nothing^\n"
            "no separator\n"
            "^text of the empty key\n"
            "two^middle^ignored\n"
            "spaced^ \t padded text \t \n"
            "url^see http://example\n"
            "Upper^big\n"
            "quoted^\"a ^ b\"\n"
            "\"k^q\"^v\n"
            "say^\"He said \"\"go\"\"\"\n"
            "/*\n"
            "hidden^x\n"
            "*/\n"
            "last^one\n"
            "[]\n"
            "after^end\n");
  ASSERT_EQ(CHLoader().LoadStringTable(), S_OK);
  // Per this map, these lines leave no key: the comment line, the line without a separator, the
  // line with empty text, the line with a slash pair, and the block-commented line. A repeated key
  // keeps the later text, and fields past the second are dropped. Texts are trimmed, quotes group
  // a caret and a doubled quote gives one, and an empty key is kept. The [] line ends reading, so
  // after is absent.
  const std::map<std::string, std::string> expected = {
      {"title", "Torvik Ascent"},  {"dup", "second"},      {"", "text of the empty key"},
      {"two", "middle"},           {"spaced", "padded text"}, {"Upper", "big"},
      {"quoted", "a ^ b"},         {"k^q", "v"},            {"say", "He said \"go\""},
      {"last", "one"},
  };
  EXPECT_EQ(Sorted(), expected);
  // Keys keep their case, so only the exact spelling Upper is present.
  EXPECT_EQ(g_StringTable.find("upper"), g_StringTable.end());
}

TEST_F(StringTableTest, MissingFileFailsWithAnEmptyTable) {
  // A stale entry shows that a failed load still leaves the table empty.
  g_StringTable["stale"] = "old";
  LogCapture log;
  EXPECT_TRUE(FAILED(CHLoader().LoadStringTable()));
  EXPECT_TRUE(g_StringTable.empty());
  EXPECT_TRUE(log.Contains("DXError if HLoader on line"));
}

TEST_F(StringTableTest, LookupWithInsertionAddsTheEmptyText) {
  WriteFile("Halvo/halvo.str", "a^b\n");
  ASSERT_EQ(CHLoader().LoadStringTable(), S_OK);
  // operator[] on an absent key inserts it with empty text, which grows the table from 1 entry to
  // 2.
  EXPECT_EQ(g_StringTable["missing"], "");
  ASSERT_EQ(g_StringTable.count("missing"), 1u);
  EXPECT_EQ(g_StringTable.size(), 2u);
  EXPECT_EQ(g_StringTable["a"], "b");
}

TEST_F(StringTableTest, ShippedTableLoads) {
  // Copies the shipped data file into the temporary folder, so this test depends on the source
  // tree path compiled in as HALVO_SOURCE_DIR.
  WriteFile("Halvo/halvo.str", ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo/halvo.str"));
  ASSERT_EQ(CHLoader().LoadStringTable(), S_OK);
  EXPECT_FALSE(g_StringTable.empty());
  for (const auto& [key, text] : g_StringTable) {
    EXPECT_FALSE(text.empty()) << key;
    for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << key;  // plain ASCII
  }
}

}  // namespace
