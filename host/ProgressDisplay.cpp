/*
 * Draws progress either as one terminal line overwritten in place or as separate lines for a log.
 * Begin resets the state and starts the clock, Update records the percentage and shows it, and End
 * finishes the line. m_held separates a bar started by Begin from one started by Open, so Close
 * ends only the latter.
 */
#include "ProgressDisplay.h"

#include <algorithm>

namespace qsahost {

namespace {

constexpr int kBarWidth = 30;

std::string Rate(double bytesPerSecond) {
  const char* units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
  int unit = 0;
  // Stops at the last unit, so larger rates stay in GB/s; 1536 gives "1.5 KB/s".
  while (bytesPerSecond >= 1024 && unit < 3) {
    bytesPerSecond /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", bytesPerSecond, units[unit]);
  return text;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

void ProgressDisplay::Begin(const std::string& label, int64_t totalBytes) {
  // Ends a bar still drawn, so the new one starts on its own line.
  End();
  m_open = true;
  m_drawn = false;
  m_label = label;
  m_totalBytes = totalBytes;
  m_lastShown = -1;
  m_percent = 0;
  m_start = std::chrono::steady_clock::now();
  m_held = true;
}

void ProgressDisplay::Open(const std::string& label) {
  if (m_open) return;
  Begin(label, 0);
  // Begin has just set this; clearing it lets Close end the bar.
  m_held = false;
}

void ProgressDisplay::Close() {
  if (!m_held) End();
}

void ProgressDisplay::Update(unsigned percent) {
  if (!m_open) return;
  m_percent = std::min(percent, 100u);
  if (m_terminal) {
    DrawBar(m_percent);
  } else if (static_cast<int>(m_percent / 10) > m_lastShown) {
    // 37% is tenth 3, printed once until tenth 4; the initial -1 lets 0% print.
    m_lastShown = static_cast<int>(m_percent / 10);
    std::fprintf(m_out, "%s: %u%%\n", m_label.c_str(), m_percent);
  }
}

void ProgressDisplay::End() {
  if (!m_open) return;
  if (m_drawn) std::fputc('\n', m_out);
  m_open = false;
  m_held = false;
  m_drawn = false;
}

void ProgressDisplay::Note(const std::string& text) {
  if (m_drawn) ClearBar();
  std::fprintf(m_out, "%s\n", text.c_str());
  if (m_drawn) DrawBar(m_percent);
}

void ProgressDisplay::DrawBar(unsigned percent) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  const int filled = static_cast<int>(percent) * kBarWidth / 100;
  std::string line = "\r" + m_label + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  char figures[96];
  std::snprintf(figures, sizeof figures, "%3u%%", percent);
  line += figures;
  if (percent > 0 && seconds > 0) {
    if (m_totalBytes > 0) line += "  " + Rate(static_cast<double>(m_totalBytes) * percent / 100 / seconds);
    // Assumes steady speed: 10 s at 25% leaves 10 * 75 / 25 = 30 s, shown as "0:30".
    const int left = static_cast<int>(seconds * (100 - percent) / percent + 0.5);
    std::snprintf(figures, sizeof figures, "  %d:%02d left", left / 60, left % 60);
    line += figures;
  }
  // The escape erases what a longer previous line left behind.
  std::fprintf(m_out, "%s\x1b[K", line.c_str());
  std::fflush(m_out);
  m_drawn = true;
}

void ProgressDisplay::ClearBar() { std::fputs("\r\x1b[K", m_out); }

}  // namespace qsahost
