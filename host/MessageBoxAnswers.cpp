#include "MessageBoxAnswers.h"

#include <stdexcept>

#include "HostOptions.h"
#include "WideText.h"

namespace qsahost {

namespace {

// The buttons by their ID* numbers, 1 to 11.
const char* const kButtonNames[] = {"ok",    "cancel", "abort", "retry",    "ignore",  "yes",
                                    "no",    "close",  "help",  "tryagain", "continue"};
constexpr int kButtonCount = static_cast<int>(std::size(kButtonNames));

// The buttons of each MB_TYPEMASK kind, left to right, as ID* numbers.
const std::vector<int> kButtonsOfKind[] = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}, {2, 10, 11}};
constexpr UINT kKindMask = 0x0000000Fu;
constexpr UINT kDefaultMask = 0x00000F00u;
constexpr int kDefaultShift = 8;

const std::vector<int>& ButtonsOf(UINT type) {
  const UINT kind = type & kKindMask;
  return kind < std::size(kButtonsOfKind) ? kButtonsOfKind[kind] : kButtonsOfKind[0];
}

// MB_DEFBUTTONn among the box's buttons; the first one when n is past the last.
int DefaultButton(UINT type) {
  const std::vector<int>& buttons = ButtonsOf(type);
  const size_t index = (type & kDefaultMask) >> kDefaultShift;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

bool HasButton(UINT type, int button) {
  for (int offered : ButtonsOf(type)) {
    if (offered == button) return true;
  }
  return false;
}

int ParseButton(const std::string& answer) {
  for (int i = 0; i < kButtonCount; ++i) {
    if (answer == kButtonNames[i]) return i + 1;
  }
  const bool isNumber = !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
  const DWORD number = isNumber ? ParseNumber(answer, "--answer") : 0;
  if (number == 0 || number > static_cast<DWORD>(kButtonCount)) {
    throw std::invalid_argument("--answer names no button: " + answer);
  }
  return static_cast<int>(number);
}

// A box's text on one line: each line break becomes a blank.
std::string OneLine(const std::u16string& text) {
  std::u16string joined;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    joined.push_back(text[i] == u'\r' || text[i] == u'\n' ? u' ' : text[i]);
  }
  return Narrow(joined.c_str());
}

}  // namespace

MessageBoxAnswers::MessageBoxAnswers(const std::vector<std::string>& answers, std::FILE* out) : m_out(out) {
  for (const std::string& answer : answers) m_answers.push_back(ParseButton(answer));
}

int MessageBoxAnswers::Answer(const std::u16string& caption, const std::u16string& text, UINT type) {
  int button = DefaultButton(type);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_next < m_answers.size() && HasButton(type, m_answers[m_next])) button = m_answers[m_next];
    if (m_next < m_answers.size()) ++m_next;
  }
  std::fprintf(m_out, "box: %s: %s -> %s\n", OneLine(caption).c_str(), OneLine(text).c_str(),
               kButtonNames[button - 1]);
  std::fflush(m_out);
  return button;
}

// Nothing is thrown back into the component: a box the host cannot print is answered with its default button.
int MessageBoxAnswers::Respond(void* context, HWND, const WCHAR* text, const WCHAR* caption, UINT type) {
  try {
    return static_cast<MessageBoxAnswers*>(context)->Answer(caption != nullptr ? caption : u"",
                                                            text != nullptr ? text : u"", type);
  } catch (const std::exception&) {
    return DefaultButton(type);
  }
}

}  // namespace qsahost
