// How the host shows the progress of a transfer or a status line: on a terminal one bar that is redrawn, with rate
// and time left; otherwise plain lines at every tenth.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qsahost {

class ProgressDisplay {
 public:
  ProgressDisplay(std::FILE* out, bool terminal);

  // A bar the host holds open for a transfer it names until End; totalBytes 0: the size is unknown, no rate shown.
  void Begin(const std::string& label, int64_t totalBytes);
  // The component's status line or progress dialog: a bar of its own unless the host holds one, and closing it
  // leaves the host's bar open.
  void Open(const std::string& label);
  void Close();
  void Update(unsigned percent);
  void End();
  // A line of status text; a bar being drawn goes on below it.
  void Note(const std::string& text);

 private:
  void DrawBar(unsigned percent);
  void ClearBar();

  std::FILE* m_out;
  bool m_terminal;
  bool m_open = false;
  bool m_held = false;
  // A bar is on the terminal's current line.
  bool m_drawn = false;
  std::string m_label;
  int64_t m_totalBytes = 0;
  int m_lastShown = -1;
  unsigned m_percent = 0;
  std::chrono::steady_clock::time_point m_start;
};

}  // namespace qsahost
