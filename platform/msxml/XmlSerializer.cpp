#include "platform/msxml/XmlSerializer.h"

#include <libxml/xmlsave.h>

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <memory>

#include "platform/msxml/XmlDeclaration.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

// One node (not a document) as UTF-8 markup, characters written as they are.
std::string Markup(xmlNodePtr node) {
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
  if (!buffer) return {};
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  if (save == nullptr) return {};
  xmlSaveTree(save, node);
  xmlSaveClose(save);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                   static_cast<size_t>(xmlBufferLength(buffer.get())));
  // An attribute is written with the blank that separates it inside a start tag.
  if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string Declaration(xmlNodePtr declaration, const std::string& encoding) {
  const std::string content = declaration->content == nullptr ? "" : reinterpret_cast<const char*>(declaration->content);
  const std::string version = PseudoAttribute(content, "version");
  const std::string standalone = PseudoAttribute(content, "standalone");
  std::string text = "<?xml version=\"" + (version.empty() ? std::string("1.0") : version) + "\"";
  if (!encoding.empty()) text += " encoding=\"" + encoding + "\"";
  if (!standalone.empty()) text += " standalone=\"" + standalone + "\"";
  return text + "?>";
}

std::string WithCrLf(const std::string& text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// The node's text in UTF-8 with LF line ends; a document's children each end a line, its declaration written with
// the given encoding (none for the xml property).
std::string NodeText(xmlNodePtr node, const std::string& declaredEncoding) {
  if (node->type != XML_DOCUMENT_NODE) return Markup(node);
  std::string text;
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    const bool isDeclaration = child->type == XML_PI_NODE && xmlStrcmp(child->name, BAD_CAST "xml") == 0;
    text += isDeclaration ? Declaration(child, declaredEncoding) : Markup(child);
    text += '\n';
  }
  return text;
}

// Converts UTF-8 to the target encoding, writing a character reference for each character it cannot hold.
HRESULT Encode(const std::string& utf8, const char* encoding, std::string* out) {
  iconv_t converter = iconv_open(encoding, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return E_FAIL;
  std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPointer = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
    out->append(buffer, outPointer);
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (errno != EILSEQ) return E_FAIL;
    // One character the encoding lacks: its UTF-8 sequence becomes "&#N;" in the encoding.
    size_t length = 1;
    while (length < inLeft && (static_cast<unsigned char>(in[length]) & 0xC0) == 0x80) ++length;
    const std::u16string character = Utf8ToUtf16(std::string_view(in, length));
    const char32_t code = character.size() == 2 ? 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00)
                                                : character.empty() ? 0xFFFD : character[0];
    std::string reference = "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
    in += length;
    inLeft -= length;
    std::string encodedReference;
    const HRESULT hr = Encode(reference, encoding, &encodedReference);
    if (FAILED(hr)) return hr;
    out->append(encodedReference);
  }
  return S_OK;
}

}  // namespace

std::u16string NodeXml(xmlNodePtr node) { return Utf8ToUtf16(WithCrLf(NodeText(node, std::string()))); }

HRESULT DocumentBytes(xmlDocPtr doc, std::string* bytes) {
  bytes->clear();
  xmlNodePtr declaration = DeclarationOf(doc);
  const std::string encoding = declaration == nullptr || declaration->content == nullptr
                                   ? ""
                                   : PseudoAttribute(reinterpret_cast<const char*>(declaration->content), "encoding");
  const std::string text = WithCrLf(NodeText(reinterpret_cast<xmlNodePtr>(doc), encoding));
  if (encoding.empty() || strcasecmp(encoding.c_str(), "UTF-8") == 0) {
    *bytes = text;
    return S_OK;
  }
  if (strcasecmp(encoding.c_str(), "UTF-16") == 0) {
    *bytes = "\xFF\xFE";
    return Encode(text, "UTF-16LE", bytes);
  }
  return Encode(text, encoding.c_str(), bytes);
}
