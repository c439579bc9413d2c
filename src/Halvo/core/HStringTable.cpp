#include "Halvo/core/HStringTable.h"

#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"

std::unordered_map<std::string, std::string> g_StringTable(100);

HRESULT CHLoader::LoadStringTable() {
  const std::string path = std::string("Halvo") + "\\" + "Halvo.str";
  g_StringTable.clear();

  CHFile file(path, false);
  HRESULT hr = file.Load();
  if (FAILED(hr)) return HREPORT("HLoader", hr);

  // One "key^text" per line; a quoted token may hold "^". A line is entered
  // only when it has both tokens; a later line with the same key wins.
  CHLineReader reader(reinterpret_cast<const char*>(file.Data()), file.Size());
  std::string line;
  while (reader.NextLine(line)) {
    CHTokenizer tokenizer(line, "^", true);
    std::string key, text;
    if (!tokenizer.NextToken(key) || !tokenizer.NextToken(text)) continue;
    g_StringTable[key] = text;
  }
  return S_OK;
}
