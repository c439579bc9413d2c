// Text tools shared by every text format of the engine: a line reader that
// cuts a text buffer into cleaned lines and a tokenizer that splits one line
// into fields, plus two small string helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Lower-cases the letters A..Z of s in place (every other byte stays) and
// returns s.
std::string& ToLower(std::string& s);
// Removes blanks, tabs, carriage returns and line feeds at both ends of s in
// place and returns s.
std::string& Trim(std::string& s);

// Numbers in text files are read with the runtime's atoi/atof rules in the
// "C" locale, whatever the process locale: leading blanks, an optional sign,
// the leading decimal number; anything else reads as 0. No hexadecimal, and
// "inf"/"nan" read as 0. Integers saturate instead of wrapping.
int32_t ParseInt(const std::string& text);
double ParseFloat(const std::string& text);

// Reads a text buffer line by line. A line containing "//" anywhere is dropped
// whole; "/*" ... "*/" blocks are dropped together with the whole lines on
// which they open and close; lines are trimmed and empty ones skipped. A line
// "[name]" comes back as "name" and is marked as a section line. The buffer
// belongs to the caller and must outlive the reader.
class CHLineReader {
 public:
  CHLineReader(const char* data, unsigned length);
  virtual ~CHLineReader() = default;

  // The next non-empty line into out; false when none is left (an empty
  // section line "[]" also answers false, which ends the text for its user).
  bool NextLine(std::string& out);
  // The reading step itself; the line stays in the member.
  bool ReadLine();
  // 1 after an ordinary line, 0 after a section line.
  int32_t IsValueLine() const { return m_ValueLine; }
  const std::string& Line() const { return m_Line; }

 private:
  const char* m_Data;
  int32_t m_Length;
  int32_t m_Position = 0;
  std::string m_Line;
  bool m_InBlockComment = false;
  int32_t m_ValueLine = 0;
};

// Splits one line into fields at a delimiter (matched as a whole sequence of
// characters). With quotes on, double quotes group characters (the delimiter
// is not looked for inside them) and "" inside quotes stands for one quote.
// Every field is trimmed, except a field that is exactly one blank.
class CHTokenizer {
 public:
  CHTokenizer(const std::string& text, const std::string& delimiter, bool quotes);
  virtual ~CHTokenizer() = default;

  // The next field into out; false when the text is used up.
  bool NextToken(std::string& out);

 private:
  std::string m_Text;
  std::string m_Delimiter;
  uint32_t m_Position = 0;
  bool m_Quotes;
};

// Every field of text split at delimiter (a CHTokenizer walked to its end).
std::vector<std::string> SplitFields(const std::string& text, const std::string& delimiter, bool quotes);
