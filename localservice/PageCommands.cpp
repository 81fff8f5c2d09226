/*
 * Collects page commands as XML text and wraps them for embedding in a page. Each command method
 * appends one `action` element to m_actions and returns the object for chaining, so the order of
 * calls is the order in the document. Document and Block only read that text, so they can be
 * called at any point and repeatedly.
 */
#include "localservice/PageCommands.h"

namespace localservice {
namespace {

// Starts with a space so that it can directly follow a tag name or another attribute. Only the
// value is escaped; the name must already be valid XML.
std::string Attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + XmlWriter::Escaped(value) + "\"";
}

}  // namespace

PageCommands& PageCommands::Upload(const std::string& album, const std::string& name, const std::string& url,
                                   const std::vector<std::pair<std::string, std::string>>& restrictions) {
  m_actions += "<action" + Attribute("value", "upload_media") + Attribute("url", url) + "><media" +
               Attribute("album", album) + Attribute("name", name) + ">";
  // Restrictions become children of `media`, in the order given; an empty list leaves that element
  // without content.
  for (const auto& [what, value] : restrictions) {
    m_actions += "<restrict" + Attribute("what", what) + Attribute("value", value) + "/>";
  }
  m_actions += "</media></action>";
  return *this;
}

PageCommands& PageCommands::Resize(int width, int height) {
  m_actions += "<action" + Attribute("value", "resize") + Attribute("width", std::to_string(width)) +
               Attribute("height", std::to_string(height)) + "/>";
  return *this;
}

PageCommands& PageCommands::StoreAlbumId(const std::string& album, const std::string& id) {
  m_actions += "<action" + Attribute("value", "storealbumid") + Attribute("album", album) + Attribute("id", id) + "/>";
  return *this;
}

PageCommands& PageCommands::Wait(int milliseconds) {
  // The duration travels in the attribute named `id`.
  m_actions += "<action" + Attribute("value", "wait") + Attribute("id", std::to_string(milliseconds)) + "/>";
  return *this;
}

PageCommands& PageCommands::Close() {
  m_actions += "<action" + Attribute("value", "close") + "/>";
  return *this;
}

std::string PageCommands::Document() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<zemclientaction>" + m_actions +
         "</zemclientaction>\n";
}

std::string PageCommands::Block() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::string document = Document();
  std::string block = kMarker;
  block.reserve(block.size() + document.size() * 2 + 4);
  // Each byte becomes two digits, high half first: "<" is 0x3C and gives "3c". Hexadecimal text
  // holds neither "-" nor ">", so no command value can end the HTML comment early.
  for (const unsigned char byte : document) {
    block.push_back(kDigits[byte >> 4]);
    block.push_back(kDigits[byte & 0x0f]);
  }
  return block + "#-->";
}

}  // namespace localservice
