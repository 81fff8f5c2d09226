#include "platform/fs/FileNameMatch.h"

#include <vector>

#include "platform/types/WideString.h"

namespace {

// A pattern character with its DOS meaning decided by what follows it.
enum class Token {
  Literal,
  Star,     // "*": any characters
  DosStar,  // "*" before ".": any characters short of the name's last "."
  DosQm,    // "?": one character, or none at a "." or at the end of the name
  DosDot,   // "." before a wildcard or at the end: a "." or the end of the name
};

struct PatternChar {
  Token token;
  WCHAR c;
};

std::vector<PatternChar> Tokenize(std::u16string_view pattern) {
  std::vector<PatternChar> tokens;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const WCHAR c = pattern[i];
    const WCHAR next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    if (c == u'*') {
      tokens.push_back({next == u'.' ? Token::DosStar : Token::Star, c});
    } else if (c == u'?') {
      tokens.push_back({Token::DosQm, c});
    } else if (c == u'.' && (next == u'?' || next == u'*' || next == u'\0')) {
      tokens.push_back({Token::DosDot, c});
    } else {
      tokens.push_back({Token::Literal, platform::FoldFileNameCase(c)});
    }
  }
  return tokens;
}

// Matches by dynamic programming over (pattern position, name position), so no pattern takes exponential time.
class Matcher {
 public:
  Matcher(std::vector<PatternChar> tokens, std::u16string_view name)
      : m_tokens(std::move(tokens)),
        m_name(name),
        m_lastDot(name.rfind(u'.')),
        m_memo((m_tokens.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Matches(size_t t, size_t n) {
    char& memo = m_memo[t * (m_name.size() + 1) + n];
    if (memo == kUnknown) memo = Decide(t, n) ? kYes : kNo;
    return memo == kYes;
  }

 private:
  static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

  bool Decide(size_t t, size_t n) {
    const bool nameEnds = n == m_name.size();
    if (t == m_tokens.size()) return nameEnds;
    const PatternChar& p = m_tokens[t];
    switch (p.token) {
      case Token::Star:
        return Matches(t + 1, n) || (!nameEnds && Matches(t, n + 1));
      case Token::DosStar: {
        const bool dotAhead = m_lastDot != std::u16string_view::npos && m_lastDot >= n;
        const size_t limit = dotAhead ? m_lastDot : m_name.size();
        return Matches(t + 1, n) || (n < limit && Matches(t, n + 1));
      }
      case Token::DosQm:
        if (nameEnds || m_name[n] == u'.') return Matches(t + 1, n);
        return Matches(t + 1, n + 1);
      case Token::DosDot:
        if (nameEnds) return Matches(t + 1, n);
        return m_name[n] == u'.' && Matches(t + 1, n + 1);
      case Token::Literal:
        return !nameEnds && platform::FoldFileNameCase(m_name[n]) == p.c && Matches(t + 1, n + 1);
    }
    return false;
  }

  std::vector<PatternChar> m_tokens;
  std::u16string_view m_name;
  size_t m_lastDot;
  std::vector<char> m_memo;
};

}  // namespace

namespace platform {

WCHAR FoldFileNameCase(WCHAR c) {
  if (c == u'\0') return c;
  return static_cast<WCHAR>(
      reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

bool FileNamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldFileNameCase(a[i]) != FoldFileNameCase(b[i])) return false;
  }
  return true;
}

bool HasWildcards(std::u16string_view pattern) { return pattern.find_first_of(u"*?") != std::u16string_view::npos; }

bool FileNameMatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  Matcher matcher(Tokenize(pattern), name);
  return matcher.Matches(0, 0);
}

}  // namespace platform
