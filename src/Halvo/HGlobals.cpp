/*
 * Creating and destroying the engine globals both do nothing here.
 */
#include "HGlobals.h"

void CreateEngineGlobals() {}

void DestroyEngineGlobals() {}
