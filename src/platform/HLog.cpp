/*
 * Formats a log line, then under one mutex either hands it to a test sink or writes it to standard
 * error. On standard error an exact repeat of the previous line only bumps a counter, which is
 * printed as one note when a different line arrives. The result-code tables supply the name and
 * description that HReportError puts into its failure report.
 */
#include "platform/HLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
// Guards the sink, the last text and the repeat count; HLog and HLogSetSink both take it, so a
// sink swap cannot interleave with a write.
std::mutex g_LogMutex;
std::function<void(const std::string&)> g_LogSink;
std::string g_LastText;
// Duplicates of g_LastText suppressed since it was printed; FlushRepeats reports and resets it.
int g_Repeats = 0;

void FlushRepeats() {
  if (g_Repeats > 0) {
    std::fprintf(stderr, "(last message repeated %d more times)\n", g_Repeats);
    g_Repeats = 0;
  }
}
}  // namespace

void HLog(const char* format, ...) {
  char stackBuffer[1024];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf consumes args, so the second pass for long text needs this untouched copy.
  va_copy(copy, args);
  int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
  va_end(args);
  std::string text;
  // A formatting failure falls back to the raw format string instead of dropping the line.
  if (n < 0) {
    text = format;
  } else if (static_cast<size_t>(n) < sizeof stackBuffer) {
    text.assign(stackBuffer, static_cast<size_t>(n));
  } else {
    // E.g. n = 1500 does not fit 1024 bytes: size 1501 leaves room for the terminator vsnprintf
    // writes, then the string is trimmed to 1500.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, copy);
    text.resize(static_cast<size_t>(n));
  }
  va_end(copy);

  std::lock_guard<std::mutex> lock(g_LogMutex);
  // Returns before the repeat check, so captured text is never collapsed and g_LastText and
  // g_Repeats stay unchanged.
  if (g_LogSink) {
    g_LogSink(text);
    return;
  }
  if (text == g_LastText) {
    ++g_Repeats;
    return;
  }
  // Flushing first puts the count right after the line it repeats: "a", "a", "a", "b" prints a,
  // "(last message repeated 2 more times)", b.
  FlushRepeats();
  g_LastText = text;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void HLogSetSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(g_LogMutex);
  g_LogSink = std::move(sink);
}

const char* HResultName(HRESULT hr) {
  switch (hr) {
    case S_OK: return "S_OK";
    case E_FAIL: return "E_FAIL";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_INVALIDARG: return "E_INVALIDARG";
    // The graphics device's codes (HGraphicsDevice.h).
    case static_cast<HRESULT>(0x8876086Cu): return "D3DERR_INVALIDCALL";
    case static_cast<HRESULT>(0x8876086Au): return "D3DERR_NOTAVAILABLE";
    case static_cast<HRESULT>(0x88760868u): return "D3DERR_DEVICELOST";
    case static_cast<HRESULT>(0x88760869u): return "D3DERR_DEVICENOTRESET";
    case static_cast<HRESULT>(0x8876017Cu): return "D3DERR_OUTOFVIDEOMEMORY";
    case static_cast<HRESULT>(0x88760B59u): return "D3DXERR_INVALIDDATA";
    default: return "Unknown";
  }
}

const char* HResultDescription(HRESULT hr) {
  switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case E_FAIL: return "Unspecified error";
    case E_OUTOFMEMORY: return "Ran out of memory";
    case E_INVALIDARG: return "An invalid parameter was passed to the returning function";
    case static_cast<HRESULT>(0x8876086Cu): return "The graphics device refused the call";
    case static_cast<HRESULT>(0x8876086Au): return "The graphics device does not offer this";
    case static_cast<HRESULT>(0x88760868u): return "The graphics device is lost";
    case static_cast<HRESULT>(0x88760869u): return "The graphics device waits for a reset";
    case static_cast<HRESULT>(0x8876017Cu): return "The graphics device has no memory left";
    case static_cast<HRESULT>(0x88760B59u): return "The data cannot be read";
    default: return "n/a";
  }
}

HRESULT HReportError(const char* source, int line, HRESULT hr) {
  HLog("DXError if %s on line %d\n%s\n%s\n", source, line, HResultName(hr), HResultDescription(hr));
  return hr;
}
