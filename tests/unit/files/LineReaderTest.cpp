/*
 * Exercises CHLineReader, which yields cleaned lines from a byte buffer and marks each as a value
 * line or a section name. It also exercises CHTokenizer, which splits a string into fields on a
 * delimiter with optional quoting, and the ToLower and Trim helpers. Most tests are tables of
 * inputs, each compared whole against its expected output.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Halvo/files/HLineReader.h"

namespace {

// One line as the reader reports it. valueLine is 1 for value lines and 0 for section names.
struct Line {
  std::string text;
  int valueLine;
  bool operator==(const Line& o) const { return text == o.text && valueLine == o.valueLine; }
};

// Lets gtest print mismatching lines readably.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{\"" << l.text << "\", " << l.valueLine << "}";
}

// Reads every line the reader gives from an exactly sized heap copy of the
// text (no terminator behind it, so a read past the end shows up under ASan).
std::vector<Line> ReadAll(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  CHLineReader reader(buffer.data(), static_cast<unsigned>(buffer.size()));
  std::vector<Line> lines;
  std::string line;
  while (reader.NextLine(line)) lines.push_back({line, reader.IsValueLine()});
  return lines;
}

struct LineCase {
  const char* name;
  std::string text;
  std::vector<Line> expected;
};

TEST(LineReader, CutsCleansAndMarksLines) {
  // Per the cases, a slash pair anywhere or a block comment drops the whole line. [name] becomes a
  // section with its inner blanks kept, and [] ends the text. Blanks and CR are trimmed, and a
  // zero byte ends a line but not the data.
  const std::vector<LineCase> cases = {
      {"empty data", "", {}},
      {"only blank lines", "\n\n   \n\t\r\n", {}},
      {"remark after a value drops the line", "key value // remark\nnext", {{"next", 1}}},
      {"slashes inside a word drop the line", "url http://host\nb", {{"b", 1}}},
      {"block over lines", "/* open\na\nclose */\nb", {{"b", 1}}},
      {"block on one line", "text /* x */ text\nc", {{"c", 1}}},
      {"stray block end empties its line", "a */ b\nc", {{"c", 1}}},
      {"section with blanks around", "  [name]  \n", {{"name", 0}}},
      {"blanks inside brackets stay", "[ x ]", {{" x ", 0}}},
      {"single bracket is a value line", "[\n", {{"[", 1}}},
      {"bracket not at the end", "[a]b", {{"[a]b", 1}}},
      {"empty section ends the text", "a\n[]\nb\n", {{"a", 1}}},
      {"last line without line feed", "a\nlast", {{"a", 1}, {"last", 1}}},
      {"CR LF endings", "a\r\n  b  \r\n", {{"a", 1}, {"b", 1}}},
      {"zero byte ends a line, not the data", std::string("a\0b\nc", 5), {{"a", 1}, {"b", 1}, {"c", 1}}},
      {"section then value", "[part]\nx=1", {{"part", 0}, {"x=1", 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.text), c.expected) << c.name;
}

TEST(LineReader, HonoursTheGivenLength) {
  const std::string text = "abc\ndef";
  // Only 5 of the 7 bytes count, so the second line is cut to d.
  CHLineReader reader(text.data(), 5);
  std::string line;
  ASSERT_TRUE(reader.NextLine(line));
  EXPECT_EQ(line, "abc");
  ASSERT_TRUE(reader.NextLine(line));
  EXPECT_EQ(line, "d");
  EXPECT_FALSE(reader.NextLine(line));
  // At the end, NextLine returns false and clears its output, and it keeps doing so.
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.NextLine(line));  // stays at the end
}

struct TokenCase {
  std::string text;
  std::string delimiter;
  bool quotes;
  std::vector<std::string> expected;
};

TEST(Tokenizer, SplitsFields) {
  // Per the cases, an empty field between two delimiters is kept, but a trailing delimiter adds
  // none. With quotes, a quoted delimiter stays in its field, a doubled quote gives one quote, and
  // an unclosed quote runs to the end. A tab is no space delimiter.
  const std::vector<TokenCase> cases = {
      {"a,,b", ",", false, {"a", "", "b"}},
      {"a,b,", ",", false, {"a", "b"}},
      {"", ",", false, {}},
      {"    ", " ", true, {}},
      {"  a ; b  ;c ", ";", false, {"a", "b", "c"}},
      {"one \"two words\" three", " ", true, {"one", "two words", "three"}},
      {"\"say \"\"hi\"\"\"", " ", true, {"say \"hi\""}},
      {"a;\" \";b", ";", true, {"a", " ", "b"}},
      {"a;\"  x  \";b", ";", true, {"a", "x", "b"}},
      {"key  value", " ", true, {"key", "", "value"}},
      {"key\tvalue", " ", true, {"key\tvalue"}},
      {"a^b^c", "^", true, {"a", "b", "c"}},
      {"^text", "^", true, {"", "text"}},
      {"a\"^\"b^c", "^", true, {"a^b", "c"}},
      {"\"a,b\",c", ",", false, {"\"a", "b\"", "c"}},
      {"\"open to the end", " ", true, {"open to the end"}},
      {"a::b", "::", false, {"a", "b"}},
      {"a:b::c", "::", false, {"a:b", "c"}},
      {"ab:", "::", false, {"ab"}},  // a partial delimiter at the end is dropped
      {"abc", "", false, {"abc"}},   // an empty delimiter never splits
  };
  for (const auto& c : cases) {
    CHTokenizer tokenizer(c.text, c.delimiter, c.quotes);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer.NextToken(field)) {
      fields.push_back(field);
      // Caps the field count so that a tokenizer which never advances fails fast instead of
      // looping forever.
      ASSERT_LE(fields.size(), 16u) << "runaway tokenizer on: " << c.text;
    }
    EXPECT_EQ(fields, c.expected) << "text: " << c.text << " delimiter: " << c.delimiter;
    // Like the reader, a finished tokenizer keeps returning false and clears the field.
    EXPECT_FALSE(tokenizer.NextToken(field));
    EXPECT_EQ(field, "");
  }
}

TEST(LineReader, StringHelpers) {
  // ToLower changes only ASCII letters and leaves the byte 0xC4 above ASCII as it is.
  std::string s = "MiXeD 09_Z\xc4";
  EXPECT_EQ(ToLower(s), "mixed 09_z\xc4");
  std::string t = " \t\r\na \t b\n\r\t ";
  // Trim removes spaces, tabs, CR and LF from both ends only, and an all-blank string becomes
  // empty.
  EXPECT_EQ(Trim(t), "a \t b");
  std::string blanks = " \t ";
  EXPECT_EQ(Trim(blanks), "");
}

}  // namespace
