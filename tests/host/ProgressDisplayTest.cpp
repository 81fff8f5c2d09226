// The host's progress display: plain lines once per tenth off a terminal, one redrawn bar with rate and time left on
// one, and the component's own status line kept inside a transfer the host holds open.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/ProgressDisplay.h"

namespace {

// Gives the display a temporary file to write to. Text flushes and rewinds before reading, so it
// returns everything printed so far, from the start.
class Captured {
 public:
  Captured() : m_file(std::tmpfile(), std::fclose) {}
  std::FILE* File() const { return m_file.get(); }
  std::string Text() const {
    std::fflush(m_file.get());
    std::rewind(m_file.get());
    std::string text;
    for (int c = std::fgetc(m_file.get()); c != EOF; c = std::fgetc(m_file.get())) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
};

TEST(ProgressDisplayTest, PlainLinesOncePerTenth) {
  const Captured out;
  qsahost::ProgressDisplay display(out.File(), false);
  display.Begin("upload a.jpg", 1000);
  // A line appears only when the tenth changes: 5 and 9 stay in tenth 0, 15 in tenth 1, 55 jumps
  // straight to tenth 5, and the second 100 repeats tenth 10.
  for (unsigned percent : {0u, 5u, 9u, 10u, 15u, 55u, 100u, 100u}) display.Update(percent);
  display.End();
  EXPECT_EQ(out.Text(), "upload a.jpg: 0%\nupload a.jpg: 10%\nupload a.jpg: 55%\nupload a.jpg: 100%\n");
}

TEST(ProgressDisplayTest, TerminalBarShowsRateAndTimeLeftAndEndsItsLine) {
  const Captured out;
  qsahost::ProgressDisplay display(out.File(), true);
  display.Begin("download 7", 2048);
  display.Update(50);
  display.Note("halfway");
  display.End();
  const std::string text = out.Text();
  // The bar has 30 cells, so 50 percent fills 15; the number is padded to three places.
  EXPECT_NE(text.find("\rdownload 7 [###############...............]  50%"), std::string::npos) << text;
  // The rate and the time left depend on how fast the test runs, so only their fixed parts are
  // looked for.
  EXPECT_NE(text.find("/s"), std::string::npos) << "a rate: " << text;
  EXPECT_NE(text.find(" left"), std::string::npos) << text;
  // The carriage return and the erase sequence remove the bar before the note is printed.
  EXPECT_NE(text.find("\r\x1b[Khalfway\n"), std::string::npos) << "the note clears the bar: " << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(ProgressDisplayTest, ComponentStatusInsideAHeldTransferKeepsItsBar) {
  const Captured out;
  qsahost::ProgressDisplay display(out.File(), false);
  display.Begin("upload b.jpg", 0);
  // Between Begin and End, Open and Close change neither the label nor the transfer, so 100 still
  // prints after Close. Once End has run, the update to 20 is dropped.
  display.Open("working");
  display.Update(40);
  display.Close();
  display.Update(100);
  display.End();
  display.Update(20);
  EXPECT_EQ(out.Text(), "upload b.jpg: 40%\nupload b.jpg: 100%\n");
}

TEST(ProgressDisplayTest, ComponentStatusAloneHasItsOwnBar) {
  const Captured out;
  qsahost::ProgressDisplay display(out.File(), false);
  display.Open("working");
  display.Update(30);
  // Without a surrounding Begin, Close ends the bar, so the 90 that follows prints nothing.
  display.Close();
  display.Update(90);
  EXPECT_EQ(out.Text(), "working: 30%\n");
}

}  // namespace
