// The log redaction helper on the texts it sees per exchange: a login request with its headers and XML body, a JSON
// answer with a few secrets, long log texts without secrets (with and without the characters that start a secret)
// and an XML answer without secrets.
#include <benchmark/benchmark.h>

#include <string>

#include "qsa_helper/LogRedaction.h"

namespace {

std::u16string Repeat(const std::u16string& piece, size_t length) {
  std::u16string text;
  while (text.size() < length) text += piece;
  text.resize(length);
  return text;
}

// About 900 characters: request line with a path session id, headers with a cookie and credentials, an XML body.
std::u16string LoginRequest() {
  return u"POST https://album.example.com/xmlapi;A1B2C3D4E5F6 HTTP/1.1\r\n"
         u"Host: album.example.com\r\n"
         u"User-Agent: Orvek Media Suite/12.0 (QSA 4.2; Linux x86_64)\r\n"
         u"Accept: text/xml, application/xml;q=0.9, */*;q=0.8\r\n"
         u"Accept-Language: de-DE, de;q=0.9, en;q=0.7\r\n"
         u"Content-Type: text/xml; charset=utf-8\r\n"
         u"Cookie: SESS=9f86d081884c7d659a2feaa0c55ad015; theme=dark; lang=de\r\n"
         u"Authorization: Basic YW5uYS5tdWVsbGVyOnMzY3IzdC1wYXNzd29yZA==\r\n"
         u"Connection: keep-alive\r\n"
         u"Content-Length: 402\r\n\r\n"
         u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         u"<zem version=\"3\"><request name=\"login\" id=\"17\">"
         u"<login>anna.mueller@example.com</login><password>s3cr3t-password</password>"
         u"<loginkey>K-99-1234-ABCD</loginkey><client name=\"Orvek Media Suite\" version=\"12.0.4711\"/>"
         u"<param name=\"language\" value=\"de\"/><param name=\"token\" value=\"ey.J0eXAiOiJKV1QiLCJhbGciOi\"/>"
         u"<device type=\"desktop\" os=\"Linux\" build=\"4711\"/><options remember=\"1\" timeout=\"30\"/>"
         u"</request></zem>";
}

// About 16K characters: an album list with ids, names and dates, and a login answer with tokens at the start.
std::u16string JsonAnswer() {
  std::u16string text =
      u"{\"status\":\"ok\",\"session\":{\"sessionId\":\"S-77-ABCDEF\",\"access_token\":\"eyJhbGciOiJIUzI1NiJ9\","
      u"\"token_type\":\"bearer\",\"expires_in\":3600},\"albums\":[";
  for (int i = 0; text.size() < 16 * 1024 - 200; ++i) {
    const std::u16string n = std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    text += u"{\"albumId\":\"A" + n + u"\",\"name\":\"Holiday " + n + u"\",\"mediaCount\":1" + n +
            u",\"created\":\"2024-05-0" + n + u"T12:30:45Z\",\"cover\":{\"mediaId\":\"M" + n +
            u"\",\"width\":1920,\"height\":1080},\"tags\":[\"sea\",\"sun\"]},";
  }
  text += u"{\"albumId\":\"last\"}],\"apiKey\":\"k-1234\"}";
  return text;
}

// About 64K characters of log lines with times, "name: value" and "name=value" parts but no secret.
std::u16string LogText() {
  return Repeat(u"12:30:45.123 CRkInternetSession::OpenUrl: status=200, bytes=4711, album_id=17, position 3 of 9, "
                u"Content-Type: text/xml; charset=utf-8\r\n",
                64 * 1024);
}

// About 64K characters of sentences with none of the characters a secret needs.
std::u16string Prose() {
  return Repeat(u"Upload of 3 files done in 12 seconds, the album Holiday 2024 now holds 117 pictures and 4 videos. "
                u"The next check runs in 10 minutes.\n",
                64 * 1024);
}

// About 2K characters: an album answer in XML without secrets.
std::u16string XmlAnswer() {
  std::u16string text = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<zem version=\"3\"><answer name=\"albums\" code=\"0\">";
  for (int i = 0; text.size() < 2 * 1024 - 40; ++i) {
    const std::u16string n = std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    text += u"<album id=\"" + n + u"\" name=\"Holiday " + n + u"\" count=\"1" + n +
            u"\"><cover media=\"M" + n + u"\" width=\"1920\"/><created>2024-05-0" + n + u"</created></album>";
  }
  text += u"</answer></zem>";
  return text;
}

void Redact(benchmark::State& state, std::u16string (*make)()) {
  const std::u16string source = make();
  const CString text(source.c_str(), static_cast<int>(source.size()));
  for (auto _ : state) {
    CString shown = RedactSecrets(text);
    benchmark::DoNotOptimize(shown.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength() * 2);
  state.counters["chars"] = text.GetLength();
}

BENCHMARK_CAPTURE(Redact, LoginRequest900, LoginRequest);
BENCHMARK_CAPTURE(Redact, JsonAnswer16K, JsonAnswer);
BENCHMARK_CAPTURE(Redact, LogText64K, LogText);
BENCHMARK_CAPTURE(Redact, Prose64K, Prose);
BENCHMARK_CAPTURE(Redact, XmlAnswer2K, XmlAnswer);

}  // namespace

BENCHMARK_MAIN();
