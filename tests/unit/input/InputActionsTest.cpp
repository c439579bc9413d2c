// The key-name table, the action table's iteration order and the action map
// file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Halvo/input/HInput.h"
#include "support/TestUtil.h"

namespace {

using testutil::LogCapture;
using testutil::TempDir;
using testutil::WriteFile;

TEST(InputKeyNames, SpotChecks) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {
      {0x00, "undefined key"}, {0x01, "Esc"},       {0x0B, "0"},           {0x10, "Q"},
      {0x19, "P"},             {0x1E, "A"},         {0x26, "L"},           {0x2C, "Z"},
      {0x32, "M"},             {0x27, ";"},         {0x29, "`"},           {0x2B, "\\"},
      {0x39, "Space"},         {0x44, "F10"},       {0x57, "F11"},         {0x66, "F15"},
      {0x8D, "Numpad ="},      {0x91, "@"},         {0x9C, "NumPad Enter"}, {0xB3, "Numpad ,"},
      {0xB5, "Numpad /"},      {0xC8, "Up"},        {0xD0, "Down"},        {0xD3, "Del"},
      {0x54, "undefined key"}, {0xA0, "undefined key"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(KeyNames[c.code], c.name) << "code " << c.code;
  }
}

TEST(InputKeyNames, NamedCodesAreUniqueAndCounted) {
  std::set<std::string> names;
  int named = 0;
  for (int code = 0; code < HKEY_NAME_COUNT; ++code) {
    std::string name = KeyNames[code];
    if (name == "undefined key") continue;
    ++named;
    EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
    EXPECT_EQ(FindKeyCode(name), code) << name;
  }
  EXPECT_EQ(named, 118);
}

TEST(InputKeyNames, SearchIsExact) {
  EXPECT_EQ(FindKeyCode("Esc"), 0x01);
  EXPECT_EQ(FindKeyCode("esc"), -1);
  EXPECT_EQ(FindKeyCode("NumPad /"), -1);  // spelt "Numpad /"
  EXPECT_EQ(FindKeyCode("NumPad 7"), 0x47);
  EXPECT_EQ(FindKeyCode(""), -1);
  EXPECT_EQ(FindKeyCode("undefined key"), 0);
}

CHActionBinding Key(int code) {
  CHActionBinding binding;
  binding.keyCode = static_cast<uint8_t>(code);
  return binding;
}

// Which of several actions on one key comes first. Buckets (of 193) below
// were worked out by hand from the hash: rockets 26, fire 27, plasma 50,
// "\xE9" 85 (its byte counts as -23), esc 111, aaf and aba 117, up 118.
TEST(InputActionTable, IterationOrderDecidesSharedKeys) {
  struct Case {
    std::vector<std::string> inserted;  // in this order, all on key 0x39
    std::string first;
  } cases[] = {
      {{"fire", "rockets"}, "rockets"},
      {{"rockets", "fire"}, "rockets"},
      {{"up", "esc"}, "esc"},
      {{"\xE9", "plasma"}, "plasma"},  // a byte above 0x7F hashes as negative
      {{"aaf", "aba"}, "aba"},         // one bucket: the newest first
      {{"aba", "aaf"}, "aaf"},
      {{"aaf", "aba", "aaf"}, "aba"},  // replacing keeps the place
  };
  for (const auto& c : cases) {
    CHActionTable table;
    EXPECT_EQ(table.BucketCount(), 193u);
    for (const auto& name : c.inserted) table.Set(name, Key(0x39));
    const std::string* first = table.FirstActionForKey(0x39);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, c.first) << c.inserted.front() << " then " << c.inserted.back();
  }
}

TEST(InputActionTable, GrowsPastItsBucketCount) {
  CHActionTable table;
  // "aaf" and "aba" share a bucket at 193 and at 389 buckets.
  table.Set("aaf", Key(0x02));
  table.Set("aba", Key(0x02));
  for (int i = 0; i < 191; ++i) table.Set("filler" + std::to_string(i), Key(0x03));
  EXPECT_EQ(table.BucketCount(), 193u);
  EXPECT_EQ(*table.FirstActionForKey(0x02), "aba");
  table.Set("one_more", Key(0x04));  // the 194th action
  EXPECT_EQ(table.BucketCount(), 389u);
  EXPECT_EQ(table.Size(), 194u);
  // Moving a bucket over reverses it.
  EXPECT_EQ(*table.FirstActionForKey(0x02), "aaf");
  ASSERT_NE(table.Find("filler190"), nullptr);
  EXPECT_EQ(table.Find("filler190")->keyCode, 0x03);
  EXPECT_EQ(table.Find("missing"), nullptr);
}

// Names built from the blocks "Ab" and "B]" (equal hash, equal length) all
// hash alike, so they share one bucket at every bucket count.
std::vector<std::string> CollidingNames(size_t count, int blocks) {
  std::vector<std::string> names;
  for (size_t n = 0; n < count; ++n) {
    std::string name;
    for (int b = 0; b < blocks; ++b) name += (n >> b) & 1 ? "B]" : "Ab";
    names.push_back(name);
  }
  return names;
}

TEST(InputActionTable, CollidingNamesKeepTheOrderAndTheirBindings) {
  const std::vector<std::string> names = CollidingNames(600, 10);
  CHActionTable table;
  for (size_t i = 0; i < names.size(); ++i) table.Set(names[i], Key(static_cast<uint8_t>(1 + i % 200)));
  table.Set(names[5], Key(0xF0));  // replacing keeps the place
  ASSERT_EQ(table.Size(), names.size());
  EXPECT_EQ(table.BucketCount(), 769u);
  // One bucket, reversed each time the table grew (193 -> 389 -> 769): the
  // names added since the last growth stand newest first, before the bucket
  // as the growth left it.
  std::vector<std::string> expected;
  for (size_t i = names.size(); i-- > 389;) expected.push_back(names[i]);
  for (size_t i = 193; i-- > 0;) expected.push_back(names[i]);
  for (size_t i = 193; i < 389; ++i) expected.push_back(names[i]);
  std::vector<std::string> visited;
  table.ForEach([&](const std::string& name, const CHActionBinding&) { visited.push_back(name); });
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(table.Find(names[5])->keyCode, 0xF0);
  EXPECT_EQ(table.Find(names[599])->keyCode, 1 + 599 % 200);
  EXPECT_EQ(*table.FirstActionForKey(0xF0), names[5]);
}

TEST(InputLoadActions, FileRules) {
  TempDir dir;
  WriteFile("Halvo/halvo.act",
            "// comment line\n"
            "fire;Fire;Space\n"
            "fire;Fire again;LCtrl\n"          // a later line wins
            "semi;Semicolon;\";\"\n"           // the key ';' written in quotes
            "  quoted ; \"a;b\" ; Tab ; extra\n"  // a label with ';', a fourth field
            "unknown;Nothing;NoSuchKey\n"
            "lower;Lower;esc\n"                // names are case-sensitive
            "short;Only two\n"
            "[bracketed;Section;Enter]\n"
            ";Empty name;F1\n"
            "stray;\"unclosed;Home\n");
  CHInput input;
  ASSERT_EQ(input.LoadActions("Halvo\\Halvo.act"), S_OK);
  const CHActionTable& t = input.Actions();
  struct Expect {
    const char* action;
    int code;
    const char* keyName;
    const char* text;
  } expected[] = {
      {"fire", 0x1D, "LCtrl", "Fire again"},
      {"semi", 0x27, ";", "Semicolon"},
      {"quoted", 0x0F, "Tab", "a;b"},
      {"unknown", 0, "NoSuchKey", "Nothing"},
      {"lower", 0, "esc", "Lower"},
      {"short", 0, "", "Only two"},
      {"bracketed", 0x1C, "Enter", "Section"},
      {"", 0x3B, "F1", "Empty name"},
  };
  for (const auto& e : expected) {
    const CHActionBinding* b = t.Find(e.action);
    ASSERT_NE(b, nullptr) << e.action;
    EXPECT_EQ(b->keyCode, e.code) << e.action;
    EXPECT_EQ(b->keyName, e.keyName) << e.action;
    EXPECT_EQ(b->text, e.text) << e.action;
  }
  // A stray quote swallows the rest of the line: the action is kept, with
  // no key.
  ASSERT_NE(t.Find("stray"), nullptr);
  EXPECT_EQ(t.Find("stray")->keyCode, 0);
  EXPECT_EQ(t.Find("comment line"), nullptr);
}

TEST(InputLoadActions, MissingFileFailsAndKeepsTable) {
  TempDir dir;
  WriteFile("Halvo/halvo.act", "fire;Fire;Space\n");
  CHInput input;
  ASSERT_EQ(input.LoadActions("Halvo\\Halvo.act"), S_OK);
  std::filesystem::remove("Halvo/halvo.act");
  EXPECT_TRUE(FAILED(input.LoadActions("Halvo\\Halvo.act")));
  ASSERT_NE(input.Actions().Find("fire"), nullptr);
  EXPECT_EQ(input.Actions().Find("fire")->keyCode, 0x39);

  CHInput fresh;
  EXPECT_TRUE(FAILED(fresh.LoadActions("Halvo\\Halvo.act")));
  EXPECT_EQ(fresh.Actions().Size(), 0u);
}

TEST(InputLoadActions, ReloadEmptiesTheTable) {
  TempDir dir;
  WriteFile("Halvo/halvo.act", "fire;Fire;Space\n");
  CHInput input;
  ASSERT_EQ(input.LoadActions("Halvo\\Halvo.act"), S_OK);
  WriteFile("Halvo/halvo.act", "shields;Shields;LShift\n");
  ASSERT_EQ(input.LoadActions("Halvo\\Halvo.act"), S_OK);
  EXPECT_EQ(input.Actions().Find("fire"), nullptr);
  EXPECT_NE(input.Actions().Find("shields"), nullptr);
}

// The shipped map binds every action the game reads, each to a key of its
// own, and every key name is one the table knows.
TEST(InputLoadActions, ShippedMapBindsEveryAction) {
  TempDir dir;
  WriteFile("Halvo/halvo.act", testutil::ReadFile(HALVO_SOURCE_DIR "/data/Halvo/halvo.act"));
  CHInput input;
  ASSERT_EQ(input.LoadActions("Halvo\\Halvo.act"), S_OK);
  const char* actions[] = {"esc",    "up",         "down",      "left",    "right",    "fire",
                           "fire2",  "shields",    "lasers",    "plasma",  "rockets",  "rockets2",
                           "beamlasers", "lightning", "weapons1", "weapons2"};
  for (const char* action : actions) {
    const CHActionBinding* b = input.Actions().Find(action);
    ASSERT_NE(b, nullptr) << action;
    EXPECT_NE(b->keyCode, 0) << action << " has no key";
  }
  std::set<int> keys;
  input.Actions().ForEach([&](const std::string& action, const CHActionBinding& b) {
    EXPECT_TRUE(keys.insert(b.keyCode).second) << action << " shares its key";
  });
}

}  // namespace
