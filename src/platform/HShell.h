// Opens a document or web address with the desktop's default handler.
#pragma once

// Runs "xdg-open <file>" through an argument vector (no shell) and does not
// wait for it. An empty file opens nothing. The result is not reported.
void ShellOpen(const char* directory, const char* file, const char* parameters);

// The web page the game opens when it ends: a build option, empty by default.
const char* ExitPageAddress();
