#pragma once
// The computer players' weights file ("DATA_CORE\DATA_ALL_PLATFORMS\ai_weights.txt"): the
// number of the weight set, then the count of weights and one weight a line.

#include <vector>

struct CGameDataError;

struct CWeightsFile {
  int setId = 0;
  std::vector<float> weights;
};

// Reads the file. Returns 0 with the weights filled, otherwise the error code with `out` left
// as it was. Whether the count suits the network is the caller's question.
int LoadWeightsFile(const char* file, CWeightsFile* out, CGameDataError* error = nullptr);
