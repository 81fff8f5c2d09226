#include "qsa/transport/ProxyLists.h"

#include <string_view>
#include <vector>

namespace {

constexpr std::u16string_view kSeparators = u"; \t\r\n";
constexpr std::u16string_view kLocal = u"<local>";

std::vector<std::u16string_view> Entries(LPCWSTR list) {
  std::vector<std::u16string_view> entries;
  const std::u16string_view text = list != nullptr ? std::u16string_view(list) : std::u16string_view();
  size_t start = text.find_first_not_of(kSeparators);
  while (start != std::u16string_view::npos) {
    const size_t end = text.find_first_of(kSeparators, start);
    entries.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    start = end == std::u16string_view::npos ? end : text.find_first_not_of(kSeparators, end);
  }
  return entries;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// '*' stands for any run of characters; the last star seen takes one more character whenever the rest fails.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text) {
  size_t p = 0;
  size_t t = 0;
  size_t star = std::u16string_view::npos;
  size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      starText = t;
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(text[t])) {
      ++p;
      ++t;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()), end);
}

bool IsLoopback(std::u16string_view host) {
  return EqualNoCase(host, u"localhost") || EndsWithNoCase(host, u".localhost") || host.starts_with(u"127.") ||
         host == u"::1" || host == u"[::1]";
}

}  // namespace

BOOL HasProxyForScheme(LPCWSTR proxyList, LPCWSTR scheme) {
  const std::u16string_view wanted = scheme != nullptr ? std::u16string_view(scheme) : std::u16string_view();
  std::u16string_view proxy;
  for (const std::u16string_view entry : Entries(proxyList)) {
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string_view::npos) {
      if (proxy.empty()) proxy = entry;
    } else if (EqualNoCase(entry.substr(0, equals), wanted)) {
      proxy = entry.substr(equals + 1);
    }
  }
  return proxy.empty() ? FALSE : TRUE;
}

BOOL IsProxyBypassed(const CString& host, LPCWSTR bypassList) {
  const std::u16string_view name(host.GetString(), static_cast<size_t>(host.GetLength()));
  if (IsLoopback(name)) return TRUE;
  for (const std::u16string_view entry : Entries(bypassList)) {
    const bool matched = EqualNoCase(entry, kLocal) ? name.find(u'.') == std::u16string_view::npos
                                                    : WildcardMatch(entry, name);
    if (matched) return TRUE;
  }
  return FALSE;
}
