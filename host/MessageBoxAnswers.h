// How qsa-host answers the component's message boxes: with the buttons given on its command line, one for each box
// in turn, then with each box's default button; every box is printed as one line.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "orvekqsa/OrvekMessageBoxes.h"

namespace qsahost {

class MessageBoxAnswers {
 public:
  // answers: button names (ok, cancel, abort, retry, ignore, yes, no, close, help, tryagain, continue) or button
  // numbers; throws std::invalid_argument on one that is neither. Lines go to out.
  MessageBoxAnswers(const std::vector<std::string>& answers, std::FILE* out);

  // The button the host presses on a box of this MB_* type: the next given answer when the box has that button,
  // else its default button. Prints "box: <caption>: <text> -> <button>".
  int Answer(const std::u16string& caption, const std::u16string& text, UINT type);
  // The responder handed to the component, with the object as its context.
  static int Respond(void* context, HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

 private:
  std::FILE* m_out;
  // Guards m_answers and m_next: the component may show boxes on any of its threads.
  std::mutex m_lock;
  std::vector<int> m_answers;
  size_t m_next = 0;
};

}  // namespace qsahost
