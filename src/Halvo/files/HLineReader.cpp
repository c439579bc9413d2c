#include "Halvo/files/HLineReader.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cstdlib>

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

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Integer conversion with atoi's rules: leading blanks, an optional sign, then
// the leading decimal digits; anything else reads as 0. Out-of-range values
// saturate instead of wrapping.
int32_t ParseInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// Floating-point conversion with atof's rules for decimal numbers (leading
// number only, text reads as 0), independent of the locale. Hexadecimal,
// "inf" and "nan" are not numbers here: they read as 0 (or as the leading
// "0" of "0x...").
double ParseFloat(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  bool startsWithDigit = first < last && *first >= '0' && *first <= '9';
  bool startsWithPoint = last - first >= 2 && first[0] == '.' && first[1] >= '0' && first[1] <= '9';
  if (!startsWithDigit && !startsWithPoint) return 0.0;
  double value = 0.0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the runtime's conversion gives the
    // huge value or 0 (the span holds only a decimal number now).
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::string number(first, result.ptr);
    value = c != static_cast<locale_t>(0) ? strtod_l(number.c_str(), nullptr, c) : 0.0;
    if (c != static_cast<locale_t>(0)) freelocale(c);
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

std::vector<std::string> SplitFields(const std::string& text, const std::string& delimiter, bool quotes) {
  std::vector<std::string> fields;
  CHTokenizer tokenizer(text, delimiter, quotes);
  std::string field;
  while (tokenizer.NextToken(field)) fields.push_back(field);
  return fields;
}
