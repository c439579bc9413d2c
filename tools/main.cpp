// halvo_build: builds the game's run folder from the source data folder.
#include "tools/HDataBuilder.h"

int main(int argc, char** argv) { return RunDataBuilder(argc, argv); }
