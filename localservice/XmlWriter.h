// Builds the text of an answer document: elements with escaped attributes and texts, closed in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace localservice {

class XmlWriter {
 public:
  // Starts with the XML declaration.
  XmlWriter();
  // Opens an element; attributes are name, value pairs.
  XmlWriter& Open(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> attributes = {});
  XmlWriter& Close();
  // A whole element holding only a text.
  XmlWriter& Element(std::string_view name, std::string_view text,
                     std::initializer_list<std::pair<std::string_view, std::string>> attributes = {});
  // Closes what is open and hands out the document.
  std::string Finish();

  static std::string Escaped(std::string_view text);

 private:
  void WriteStart(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> attributes);
  std::string m_text;
  std::vector<std::string> m_open;
};

// The answer of a request the service carried out: `zem`/`response` with status 0, the caller adds the content.
XmlWriter SuccessResponse();
// The error answer: status 1 with the error element holding the id and its text.
std::string ErrorResponse(int errorId);

}  // namespace localservice
