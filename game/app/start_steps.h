#pragma once
// The steps of the program's start, each stamped in the log with the seconds since the process
// began and the memory it held then ("START: 12.345 s, 92 MiB: the display is open"), so a start
// that waits long says where it waited. The log may be written only once the user folder is
// locked (a second copy must not truncate the log of the copy that runs), so the steps before
// that are kept and written first, as the log's first lines, when the start opens the log.
//
// Owner: main() (tolmaran_main.cpp) makes one for the start and uses it on the main thread only.

#include <string>
#include <vector>

class CStartSteps {
public:
  // The process's start as the system saw it is the first stamp's zero: the loader's and the
  // static initialisers' time counts too.
  CStartSteps();
  // Stamps a step: logged at once once the log is open, kept until then.
  void Step(const std::string& what);
  // Opens the log with the steps kept so far; later steps are written as they come.
  void OpenLog();

private:
  double SecondsSinceStart() const;

  double m_startSeconds = 0.0;  // CLOCK_BOOTTIME seconds at the process's start
  bool m_logOpen = false;
  std::vector<std::string> m_kept;
};
