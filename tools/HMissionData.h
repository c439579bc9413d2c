// The campaign's data, generated: the three destroyer models with their
// shields, smoke and ship files, the eleven bonus carriers, the flight paths
// of the fighter groups, and the twenty mission files, built from a compact
// description of each level into readable "label: value" text.
//
// Destroyers are built directly in the enemies' frame: nose toward -x, up +z,
// the engines at the stern (+x end), each engine a nacelle whose nozzle sits
// at the engine point of the ship file.
#pragma once
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "tools/HMeshBuilder.h"

constexpr int HDESTROYER_TYPES = 3;
constexpr int HMISSION_COUNT = 20;

// The hull model and the ship file of a destroyer type (0-based).
HMeshModel MakeDestroyerModel(int typeIndex);
std::string MakeDestroyerInfo(int typeIndex);
// The mission file text of a level (0-based index).
std::string MakeMissionText(int levelIndex);
// The spline file names the missions use.
std::vector<std::string> MissionSplineNames();

// Adds every destroyer, carrier, spline and mission file to the build.
bool GenerateMissionData(CHDataBuild& build, std::string* error);
