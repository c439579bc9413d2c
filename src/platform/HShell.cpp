#include "platform/HShell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

#ifndef HALVO_EXIT_PAGE
#define HALVO_EXIT_PAGE ""
#endif

const char* ExitPageAddress() { return HALVO_EXIT_PAGE; }

void ShellOpen(const char* directory, const char* file, const char* parameters) {
  (void)directory;
  (void)parameters;
  if (!file || !*file) return;
  std::string opener = "xdg-open";
  std::string target = file;
  char* argv[] = {opener.data(), target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
    // xdg-open returns quickly after handing the address over; reap it so no
    // zombie is left behind.
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
