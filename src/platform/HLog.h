// The engine's log. Every line goes to standard error in every build, so a
// player can see why the game stopped; an exact repeat of the previous line
// is collapsed into a count.
#pragma once
#include <functional>
#include <string>
#include "platform/HResult.h"

// printf-style; the text is written as given (callers end lines with "\n").
void HLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The failure report of a device or library call:
// "DXError if %s on line %d\n%s\n%s\n" with the source, the line, the error's
// name and its description. Returns hr so callers can write `return HReport(...)`.
HRESULT HReportError(const char* source, int line, HRESULT hr);
#define HREPORT(source, hr) HReportError(source, __LINE__, hr)

// Name and description of a result code, as used by the failure report.
const char* HResultName(HRESULT hr);
const char* HResultDescription(HRESULT hr);

// Tests capture the log: while a sink is set every emitted text goes to it
// (uncollapsed) instead of standard error.
void HLogSetSink(std::function<void(const std::string&)> sink);
