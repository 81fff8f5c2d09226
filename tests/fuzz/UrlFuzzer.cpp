// Addresses and their queries: InternetCrackUrlW with pointers into the text and with buffers of every size,
// InternetCreateUrlW from the parts, the class library's URL parser, and the component's query helpers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "platform/inet/UrlCrack.h"
#include "platform/inet/WinInet.h"
#include "platform/mfc/AfxInet.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/base/UrlQuery.h"

namespace {

// Each part of a pointer crack lies inside the text it was cracked from.
void CrackInPlace(const std::u16string& url, DWORD flags) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  // A null pointer with a nonzero length asks for a pointer into the caller's text instead of a
  // copy.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength =
      parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  // Decoding and escaping rewrite characters, which needs buffers to write to, so both flags are
  // masked out here and left to CrackIntoBuffers.
  if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), flags & ~ICU_DECODE & ~ICU_ESCAPE, &parts)) {
    return;
  }
  const auto inside = [&](const WCHAR* part, DWORD length) {
    // A part may be absent, and an empty one may sit exactly at the end of the text, hence <= for
    // its end.
    FUZZ_CHECK(part == nullptr || (part >= url.data() && part + length <= url.data() + url.size()));
  };
  inside(parts.lpszScheme, parts.dwSchemeLength);
  inside(parts.lpszHostName, parts.dwHostNameLength);
  inside(parts.lpszUserName, parts.dwUserNameLength);
  inside(parts.lpszPassword, parts.dwPasswordLength);
  inside(parts.lpszUrlPath, parts.dwUrlPathLength);
  inside(parts.lpszExtraInfo, parts.dwExtraInfoLength);
}

// Cracks into buffers of `room` characters each; a success leaves every part terminated within its buffer, and
// the parts are joined again.
void CrackIntoBuffers(const std::u16string& url, DWORD flags, DWORD room) {
  std::vector<std::vector<WCHAR>> buffers(6, std::vector<WCHAR>(room));
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  WCHAR** texts[] = {&parts.lpszScheme,   &parts.lpszHostName, &parts.lpszUserName,
                     &parts.lpszPassword, &parts.lpszUrlPath,  &parts.lpszExtraInfo};
  DWORD* lengths[] = {&parts.dwSchemeLength,   &parts.dwHostNameLength, &parts.dwUserNameLength,
                      &parts.dwPasswordLength, &parts.dwUrlPathLength,  &parts.dwExtraInfoLength};
  // With no room, null and zero mean that the part is not wanted. Otherwise the length goes in as
  // the buffer's capacity and comes back as the part's length.
  for (size_t i = 0; i < buffers.size(); ++i) {
    *texts[i] = room == 0 ? nullptr : buffers[i].data();
    *lengths[i] = room;
  }
  if (!InternetCrackUrlW(url.c_str(), 0, flags, &parts)) return;
  for (size_t i = 0; i < buffers.size(); ++i) {
    if (room == 0) continue;
    // The length excludes the terminator, so a buffer of 8 holds at most 7 characters. The bound
    // is tested first because the length then serves as an index.
    FUZZ_CHECK(*lengths[i] < room && buffers[i][*lengths[i]] == u'\0');
  }
  // The call without a buffer reports the space needed in bytes, while the next one takes its
  // capacity in characters: 40 bytes make 40 / 2 + 1 = 21. The extra one keeps the buffer
  // non-empty even if nothing was reported.
  DWORD needed = 0;
  InternetCreateUrlW(&parts, flags & ICU_ESCAPE, nullptr, &needed);
  std::vector<WCHAR> joined(needed / sizeof(WCHAR) + 1);
  DWORD length = static_cast<DWORD>(joined.size());
  InternetCreateUrlW(&parts, flags & ICU_ESCAPE, joined.data(), &length);
}

// Apart from the escape round trip near the end, the results are ignored and the helpers only have
// to survive the text.
void QueryHelpers(const std::u16string& address) {
  const CString text(address.c_str());
  CUrlQuery query(address.c_str(), address.size() % 2);
  // The space and the ampersand have a meaning of their own in a query, so this value exercises
  // the escaping.
  query.SetParameter(u"fuzz", u"a b&c");
  query.BuildUrl();
  SetUrlParameter(address.c_str(), u"id", u"1", 1);
  AppendUrlParameter(address.c_str(), u"n", text, TRUE);
  RemoveUnresolvedUrlPlaceholders(address.c_str(), FALSE);
  RemoveUnresolvedUrlPlaceholders(address.c_str(), TRUE);
  GetFileNameFromUrl(text, u"fName=");
  GetFileNameFromUrl(text, nullptr);
  GetUrlParameterValue(text, u"file=");
  IsParsableUrl(text);
  BackslashesToSlashes(address.c_str());
  const CString escaped = EscapeUrl(address.c_str());
  // Text with any surrogate, paired or not, is excused from the round trip but still passes
  // through both functions.
  const bool surrogates = std::any_of(address.begin(), address.end(), [](char16_t c) { return c >= 0xD800 && c < 0xE000; });
  if (!surrogates) FUZZ_CHECK(UnescapeUrl(escaped.GetString()) == text);
  // Unescapes the raw address too, where a percent sign need not start a valid sequence.
  UnescapeUrl(address.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte steers the run: bit 0 decodes, bit 1 escapes, and the upper six bits give a
  // room of 0 to 63. 0x2A, for example, means escape only, with 10 characters per buffer.
  const DWORD flags = (data[0] & 1 ? ICU_DECODE : 0) | (data[0] & 2 ? ICU_ESCAPE : 0);
  const DWORD room = data[0] >> 2;
  // NULs must go because CrackInPlace passes the size while CrackIntoBuffers relies on the
  // terminator; both then see the same text.
  const std::u16string url = fuzz::TerminatedText(fuzz::Bytes(data + 1, size - 1));
  CrackInPlace(url, flags);
  CrackIntoBuffers(url, flags, room);
  platform::inet::UrlParts parts;
  platform::inet::SplitUrl(url, &parts);
  platform::inet::EscapeForRequest(url);
  DWORD service = 0;
  CString server;
  CString object;
  INTERNET_PORT port = 0;
  AfxParseURL(url.c_str(), service, server, object, port);
  QueryHelpers(url);
  return 0;
}
