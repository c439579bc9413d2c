/*
 * Reads a block of text one content line at a time and splits lines into fields. CHLineReader
 * keeps its read position across calls, drops blank and commented lines and strips the brackets of
 * a "[name]" section line. CHTokenizer keeps its own position in a trimmed copy of one line and
 * returns one field per call. ToLower and Trim change their argument in place and return it.
 */
#include "HLineReader.h"

#include <climits>

std::string& ToLower(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string& Trim(std::string& s) {
  size_t end = s.size();
  while (end > 0 && IsTrimmed(s[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && IsTrimmed(s[begin])) ++begin;
  s.erase(end);
  s.erase(0, begin);
  return s;
}

CHLineReader::CHLineReader(const char* data, unsigned length)
    : m_Data(data),
      // Text files are small; a length beyond the signed range is cut to it.
      m_Length(data == nullptr ? 0 : static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length)) {}

bool CHLineReader::NextLine(std::string& out) {
  bool found = ReadLine();
  out = m_Line;
  return found;
}

bool CHLineReader::ReadLine() {
  for (;;) {
    m_Line.clear();
    while (m_Position < m_Length) {
      char c = m_Data[m_Position++];
      if (c == '\n' || c == '\0') break;
      m_Line += c;
    }

    // A line holding "//" anywhere is dropped whole, including the text before the marker.
    if (m_Line.find("//") != std::string::npos) m_Line.clear();
    if (m_Line.find("/*") != std::string::npos) m_InBlockComment = true;
    if (m_Line.find("*/") != std::string::npos) {
      m_InBlockComment = false;
      m_Line.clear();
    }
    if (m_InBlockComment) m_Line.clear();
    Trim(m_Line);

    if (m_Line.empty() && m_Position < m_Length) continue;
    break;
  }

  // "[Main]" gives "Main" with m_ValueLine 0, while "[]" gives an empty line and so false.
  if (m_Line.size() > 1 && m_Line.front() == '[' && m_Line.back() == ']') {
    m_Line = m_Line.substr(1, m_Line.size() - 2);
    m_ValueLine = 0;
  } else {
    m_ValueLine = 1;
  }
  return !m_Line.empty();
}

CHTokenizer::CHTokenizer(const std::string& text, const std::string& delimiter, bool quotes)
    : m_Text(text), m_Delimiter(delimiter), m_Quotes(quotes) {
  Trim(m_Text);
}

// Adjacent delimiters give an empty field with true, but a trailing one gives none: "a,,b," with
// "," gives "a", "", "b", then false. A field of exactly one space is returned untrimmed.
bool CHTokenizer::NextToken(std::string& out) {
  out.clear();
  const size_t length = m_Text.size();
  if (length == 0 || m_Position >= length) return false;

  const size_t delimiterLength = m_Delimiter.size();
  std::string held;  // characters that may be the start of the delimiter
  size_t matched = 0;
  bool inQuotes = false;
  while (m_Position < length) {
    char c = m_Text[m_Position++];
    // With ",", the text x"a,b"y,z gives xa,by and then z. Inside quotes a doubled quote adds one
    // quote.
    if (m_Quotes && c == '"') {
      if (!inQuotes) {
        out += held;
        held.clear();
        matched = 0;
        inQuotes = true;
      } else if (m_Position < length && m_Text[m_Position] == '"') {
        out += '"';
        ++m_Position;
      } else {
        inQuotes = false;
      }
      continue;
    }
    if (inQuotes) {
      out += c;
      continue;
    }
    // An empty delimiter never matches: the rest of the text is one field.
    if (delimiterLength > 0 && c == m_Delimiter[matched]) {
      held += c;
      if (++matched == delimiterLength) break;  // the delimiter ends the field
      continue;
    }
    out += held;
    held.clear();
    matched = 0;
    out += c;
  }
  // Characters held back when the text ends are dropped.

  if (out != " ") Trim(out);
  return true;
}
