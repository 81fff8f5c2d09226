/*
 * Builds an XML answer as one growing string, with a stack of open element names that supplies the
 * matching end tags. Open pushes a name and Close pops it, while Element writes a complete element
 * and leaves the stack alone. Finish closes what remains and moves the text out, so it has to be
 * the last call on a writer. SuccessResponse hands back a writer with two elements still open,
 * ErrorResponse a finished text.
 */
#include "localservice/XmlWriter.h"

#include "localservice/ServiceFault.h"

namespace localservice {

XmlWriter::XmlWriter() : m_text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {}

// Each input character is looked at once, so the ampersand of an inserted entity is not escaped
// again: `a<b` becomes `a&lt;b`.
std::string XmlWriter::Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Only attribute values are escaped; element and attribute names go in as given and must already
// be valid XML names.
void XmlWriter::WriteStart(std::string_view name,
                           std::initializer_list<std::pair<std::string_view, std::string>> attributes) {
  m_text += '<';
  m_text += name;
  for (const auto& [attribute, value] : attributes) {
    m_text += ' ';
    m_text += attribute;
    m_text += "=\"" + Escaped(value) + '"';
  }
  m_text += '>';
}

XmlWriter& XmlWriter::Open(std::string_view name,
                           std::initializer_list<std::pair<std::string_view, std::string>> attributes) {
  WriteStart(name, attributes);
  m_open.emplace_back(name);
  return *this;
}

// Needs an open element, since back() on an empty stack is undefined.
XmlWriter& XmlWriter::Close() {
  m_text += "</" + m_open.back() + '>';
  m_open.pop_back();
  return *this;
}

XmlWriter& XmlWriter::Element(std::string_view name, std::string_view text,
                              std::initializer_list<std::pair<std::string_view, std::string>> attributes) {
  WriteStart(name, attributes);
  m_text += Escaped(text);
  m_text += "</";
  m_text += name;
  m_text += '>';
  return *this;
}

std::string XmlWriter::Finish() {
  while (!m_open.empty()) Close();
  m_text += '\n';
  return std::move(m_text);
}

XmlWriter SuccessResponse() {
  XmlWriter writer;
  writer.Open("zem").Open("response", {{"status", "0"}});
  return writer;
}

std::string ErrorResponse(int errorId) {
  XmlWriter writer;
  writer.Open("zem").Open("response", {{"status", "1"}});
  writer.Element("error", ErrorText(errorId), {{"id", std::to_string(errorId)}});
  return writer.Finish();
}

}  // namespace localservice
