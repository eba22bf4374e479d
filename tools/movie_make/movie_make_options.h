#pragma once
// movie_make's command line.

#include <string>

struct MovieMakeOptions {
  std::string scene;   // the animatic's scene description
  std::string output;  // the movie file to write
  int shotFrame = -1;  // --shot: the frame also written as a PNG; -1 for none
  std::string shotFile;
};

// Returns -1 when the program goes on, else its exit status with the help or the error in *text.
int ParseMovieMakeCommandLine(int argc, const char* const* argv, MovieMakeOptions* out, std::string* text);
