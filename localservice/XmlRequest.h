// A request document of the album protocol read into a plain element tree: root `zem`, one `request` with its id
// and version, and the request's children. Documents with entity declarations, too deep or too large are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace localservice {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  // The element's own character data, trimmed.
  std::string text;
  std::vector<XmlElement> children;

  // The first child of that name, or null.
  const XmlElement* Child(std::string_view childName) const;
  std::vector<const XmlElement*> Children(std::string_view childName) const;
  const std::string* Attribute(std::string_view attributeName) const;
  // The text of the named child, or null without one.
  const std::string* ChildText(std::string_view childName) const;
};

struct XmlRequest {
  int id = 0;
  std::string version;
  XmlElement request;
};

// Caps on what a request document may hold.
constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;
constexpr size_t kMaxRequestElements = 200'000;
constexpr int kMaxRequestDepth = 16;

// Reads a request; throws ServiceFault 10002 for a body that is no XML document and 10003 for one that is not a
// request document.
XmlRequest ParseXmlRequest(std::string_view body);

// Reads a decimal id (digits only, at most 32 bits without sign); throws ServiceFault 10012 for anything else.
uint32_t ParseId(const std::string* text);

}  // namespace localservice
