// Archives: the index scan of "Halvo\\halvo.dat", then every packed file read
// back through the file stream.
#include <string>
#include <vector>

#include "Halvo/files/HFile.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp(false);
  HFuzzWrite("Halvo/halvo.dat", data, size);
  CHArchive::Init();
  std::vector<std::string> keys;
  for (const CHArchiveRecord& record : g_ArchiveRecords)
    for (const auto& entry : record.entries) keys.push_back(entry.first);
  for (const std::string& key : keys) {
    CHFile file(key, false);
    file.Load();
  }
  CHArchive::Reset();
  return 0;
}
