/*
 * Feeds multipart bodies to MultipartReader in pieces of chosen sizes and checks which parts come
 * out, which bodies are refused and how the boundary is taken from a content type. Read gathers
 * what the two callbacks deliver, and a body counts as accepted only if no Feed fails and Complete
 * holds at the end.
 */
#include <gtest/gtest.h>

#include "localservice/MultipartReader.h"

namespace localservice {
namespace {

struct Parts {
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::string> contents;
};

// Reads the body fed in pieces of `step` bytes; the parts, or nullopt when the body was refused or unfinished.
std::optional<Parts> Read(const std::string& body, size_t step, const std::string& boundary = "XyZ") {
  Parts parts;
  MultipartReader reader(
      boundary,
      [&](const std::string& name, const std::string& fileName) {
        parts.names.emplace_back(name, fileName);
        parts.contents.emplace_back();
        return true;
      },
      [&](const char* data, size_t length) {
        // Content may arrive in several pieces, so it is appended; back() relies on the part
        // having been announced first.
        parts.contents.back().append(data, length);
        return true;
      });
  // The last piece may be shorter than step. An empty body never reaches Feed, so its refusal
  // rests on Complete alone.
  for (size_t at = 0; at < body.size(); at += step) {
    if (!reader.Feed(body.data() + at, std::min(step, body.size() - at))) return std::nullopt;
  }
  if (!reader.Complete()) return std::nullopt;
  return parts;
}

TEST(LocalServiceMultipart, PartsComeOutWhateverTheChunksAre) {
  // The second content starts with a line break and holds near misses: "\r\n--XyNot" shares its
  // start with the delimiter, "-XyZ" lacks a dash, and "data--XyZ" lacks the line break before it.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nHallo\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"a.jpg\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n\r\n--XyNot\r\n-XyZ data--XyZ\r\n--XyZ--";
  // Step 1 cuts between all bytes, and each larger step moves the first cut one byte on.
  for (size_t step = 1; step <= body.size(); ++step) {
    const auto parts = Read(body, step);
    ASSERT_TRUE(parts) << step;
    ASSERT_EQ(parts->names.size(), 2u) << step;
    EXPECT_EQ(parts->names[0], (std::pair<std::string, std::string>{"title", ""}));
    EXPECT_EQ(parts->names[1], (std::pair<std::string, std::string>{"userfile", "a.jpg"}));
    EXPECT_EQ(parts->contents[0], "Hallo");
    EXPECT_EQ(parts->contents[1], "\r\n--XyNot\r\n-XyZ data--XyZ") << step;
  }
}

TEST(LocalServiceMultipart, MalformedBodiesAreRefused) {
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"no closing boundary", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nabc"},
      {"no name", "--XyZ\r\nContent-Disposition: form-data\r\n\r\nabc\r\n--XyZ--"},
      {"no headers end", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\nabc\r\n--XyZ--"},
      {"garbage after the boundary", "--XyZ!!\r\n\r\n--XyZ--"},
      {"headers beyond the cap", "--XyZ\r\nX: " + std::string(10000, 'h') + "\r\n\r\n\r\n--XyZ--"},
      {"preamble beyond the cap", std::string(2000, 'p') + "\r\n--XyZ--"},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(c.body, 7)) << c.what;
  // Text around the boundaries is ignored, and a body without parts is still complete.
  EXPECT_TRUE(Read("preamble\r\n--XyZ--\r\nepilogue", 3));
}

TEST(LocalServiceMultipart, BoundaryComesFromTheContentType) {
  EXPECT_EQ(MultipartReader::Boundary("multipart/form-data; boundary=abc"), "abc");
  EXPECT_EQ(MultipartReader::Boundary("Multipart/Form-Data;boundary=\"a b\""), "a b");
  EXPECT_EQ(MultipartReader::Boundary("multipart/form-data; charset=x; BOUNDARY=q"), "q");
  EXPECT_FALSE(MultipartReader::Boundary("multipart/form-data"));
  EXPECT_FALSE(MultipartReader::Boundary("text/xml; boundary=abc"));
  EXPECT_FALSE(MultipartReader::Boundary("multipart/form-data; boundary="));
  // RFC 2046 allows at most 70 characters, so 71 is the shortest excess.
  EXPECT_FALSE(MultipartReader::Boundary("multipart/form-data; boundary=" + std::string(71, 'b')));
}

}  // namespace
}  // namespace localservice
