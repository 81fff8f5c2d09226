/*
 * Checks values taken from requests and writes the pieces that several answers share. The checking
 * functions return the value or throw a ServiceFault, so handlers can use the results directly.
 * The media functions build an item's address and put it into list elements.
 */
#include "localservice/RequestKinds.h"

#include <cctype>

#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

size_t CharCount(const std::string& text) {
  size_t count = 0;
  // Skips UTF-8 continuation bytes, whose top bits are 10, so "é" with its bytes C3 A9 counts as
  // one character.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

bool HasControl(const std::string& text, bool lineBreaksAllowed) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (lineBreaksAllowed && (c == '\t' || c == '\r' || c == '\n')) continue;
    // Bytes from 0x80 up pass, since they belong to UTF-8 sequences.
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Percent-encodes byte by byte: a blank becomes %20, "é" becomes %C3%A9 and "/" becomes %2F, so
// the result stays a single path segment.
std::string Escaped(const std::string& segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace

std::string RequiredText(const XmlElement& parent, const char* child, size_t maxChars, bool mayBeEmpty) {
  const std::string* text = parent.ChildText(child);
  if (!text || (!mayBeEmpty && text->empty()) || CharCount(*text) > maxChars || HasControl(*text, true)) {
    throw ServiceFault(kParameterError);
  }
  return *text;
}

const std::string* OptionalText(const XmlElement& parent, const char* child, size_t maxChars) {
  if (!parent.Child(child)) return nullptr;
  // Called for its exception only; the copy it returns is discarded and the caller gets the
  // pointer from ChildText.
  RequiredText(parent, child, maxChars, true);
  return parent.ChildText(child);
}

uint32_t ChildId(const XmlElement& parent, const char* child) {
  const XmlElement* element = parent.Child(child);
  if (!element) throw ServiceFault(kParameterError);
  return ParseId(element->Attribute("id"));
}

std::string CheckedFileName(const std::string& name) {
  const bool hostile = name.empty() || name == "." || name == ".." ||
                       name.find_first_of("/\\:") != std::string::npos || HasControl(name, false) ||
                       CharCount(name) > kMaxMediaNameChars;
  if (hostile) throw ServiceFault(kParameterError);
  return name;
}

std::vector<std::string> AskedQualities(const XmlElement& request) {
  std::vector<std::string> qualities;
  const XmlElement* asked = request.Child("media_quality");
  if (!asked) return qualities;
  // Walking this fixed list sets the order of the result, drops unknown names and lists a repeated
  // quality once.
  for (const char* quality : {"thumbnail", "preview", "web", "original", "print"}) {
    if (asked->Child(quality)) qualities.emplace_back(quality);
  }
  return qualities;
}

std::string MediaUrl(const ServiceParts& service, const MediaRecord& media, const std::string& quality) {
  // Only the name is escaped; the access key and the quality go in as they are.
  return service.baseUrl + "/media/" + media.accessKey + "/" + quality + "/" + Escaped(media.name);
}

void WriteMediaElement(XmlWriter& response, const ServiceParts& service, const MediaRecord& media,
                       const std::vector<std::string>& qualities) {
  response.Open("media", {{"id", std::to_string(media.id)}, {"class_id", media.classId}});
  response.Element("name", media.name).Element("description", media.description);
  response.Element("media_type", media.mediaType).Element("filesize", std::to_string(media.fileSize));
  for (const std::string& quality : qualities) {
    // A list may hold mixed types, so "print" is skipped for items that aren't images instead of
    // failing the whole answer.
    if (quality != "print" || media.mediaType == "image") response.Element(quality, MediaUrl(service, media, quality));
  }
  response.Close();
}

}  // namespace localservice
