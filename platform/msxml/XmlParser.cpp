#include "platform/msxml/XmlParser.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/msxml/XmlDeclaration.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

// Every external resource (DTD, entity) is refused, whatever a parse asks for.
xmlParserInputPtr RefuseExternalResource(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void PrepareLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalResource);
  });
}

void IgnoreGenericError(void*, const char*, ...) {}

std::u16string Reason(std::string_view text) { return Utf8ToUtf16(text) + u"\r\n"; }

// The first error of one parse with where it happened. libxml2's error handlers are per thread; the collector
// installs its own for the parse and puts the previous ones back afterwards.
class ErrorCollector {
 public:
  explicit ErrorCollector(std::string_view text) : m_text(text) {
    m_previousStructured = xmlStructuredError;
    m_previousStructuredContext = xmlStructuredErrorContext;
    m_previousGeneric = xmlGenericError;
    m_previousGenericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(this, &ErrorCollector::Collect);
    xmlSetGenericErrorFunc(nullptr, &IgnoreGenericError);
  }
  ~ErrorCollector() {
    xmlSetStructuredErrorFunc(m_previousStructuredContext, m_previousStructured);
    xmlSetGenericErrorFunc(m_previousGenericContext, m_previousGeneric);
  }
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  bool HasError() const { return m_hasError; }
  // The failure in the terms of the parse-error object; filepos counts characters when the input was text.
  ParseFailure Failure(bool positionsInCharacters) const;

 private:
  static void Collect(void* self, xmlErrorPtr error) { static_cast<ErrorCollector*>(self)->Keep(error); }
  void Keep(xmlErrorPtr error);
  LONG Code() const;
  std::u16string MappedReason(LONG code) const;

  std::string_view m_text;
  bool m_hasError = false;
  int m_libxmlCode = 0;
  std::string m_message;
  std::string m_startTag;
  std::string m_endTag;
  std::string m_line;
  std::string m_rest;
  LONG m_lineNumber = 0;
  LONG m_column = 0;
  long m_consumed = 0;
  xmlStructuredErrorFunc m_previousStructured;
  void* m_previousStructuredContext;
  xmlGenericErrorFunc m_previousGeneric;
  void* m_previousGenericContext;
};

void ErrorCollector::Keep(xmlErrorPtr error) {
  if (m_hasError || error == nullptr || error->level < XML_ERR_ERROR) return;
  m_hasError = true;
  m_libxmlCode = error->code;
  m_message = error->message == nullptr ? "" : error->message;
  while (!m_message.empty() && std::strchr("\r\n ", m_message.back()) != nullptr) m_message.pop_back();
  if (error->str1 != nullptr) m_startTag = error->str1;
  if (error->str2 != nullptr) m_endTag = error->str2;
  m_lineNumber = error->line;
  m_column = error->int2;
  const bool fromParser = error->domain == XML_FROM_PARSER || error->domain == XML_FROM_NAMESPACE;
  auto* context = static_cast<xmlParserCtxtPtr>(error->ctxt);
  if (!fromParser || context == nullptr || context->input == nullptr || context->input->cur == nullptr) return;
  const xmlParserInputPtr input = context->input;
  const char* base = reinterpret_cast<const char*>(input->base);
  const char* cur = reinterpret_cast<const char*>(input->cur);
  const char* end = reinterpret_cast<const char*>(input->end);
  const char* lineStart = cur;
  while (lineStart > base && lineStart[-1] != '\n' && cur - lineStart < static_cast<long>(kMaxSourceTextBytes) / 2) {
    --lineStart;
  }
  const char* lineEnd = cur;
  while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r' &&
         lineEnd - lineStart < static_cast<long>(kMaxSourceTextBytes)) {
    ++lineEnd;
  }
  m_line.assign(lineStart, lineEnd);
  m_rest.assign(cur, std::min<size_t>(end - cur, 2));
  m_consumed = xmlByteConsumed(context);
}

LONG ErrorCollector::Code() const {
  switch (m_libxmlCode) {
    case XML_ERR_DOCUMENT_EMPTY: {
      const bool atEnd = m_rest.find_first_not_of(" \t\r\n") == std::string::npos;
      return atEnd ? kXmlErrorMissingRoot : kXmlErrorInvalidAtTopLevel;
    }
    case XML_ERR_DOCUMENT_END: {
      const bool element = m_rest.size() == 2 && m_rest[0] == '<' && std::strchr("?!/", m_rest[1]) == nullptr;
      return element ? kXmlErrorMultipleRoots : kXmlErrorInvalidAtTopLevel;
    }
    case XML_ERR_TAG_NAME_MISMATCH: return kXmlErrorEndTagMismatch;
    case XML_ERR_LT_IN_ATTRIBUTE: return kXmlErrorLessThanInAttribute;
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_STRING_NOT_STARTED: return kXmlErrorMissingQuote;
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_LITERAL_NOT_FINISHED: return kXmlErrorUnclosedString;
    case XML_ERR_EQUAL_REQUIRED: return kXmlErrorMissingEquals;
    case XML_ERR_SPACE_REQUIRED: return kXmlErrorMissingWhiteSpace;
    case XML_ERR_GT_REQUIRED: return kXmlErrorExpectingTagEnd;
    case XML_ERR_NAME_REQUIRED: return kXmlErrorBadStartNameChar;
    case XML_ERR_INVALID_CHAR: return kXmlErrorBadCharData;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING: return kXmlErrorMissingSemicolon;
    case XML_ERR_COMMENT_NOT_FINISHED: return kXmlErrorUnclosedComment;
    case XML_ERR_CDATA_NOT_FINISHED: return kXmlErrorUnclosedCData;
    case XML_ERR_PI_NOT_FINISHED:
    case XML_ERR_XMLDECL_NOT_FINISHED: return kXmlErrorUnclosedDeclaration;
    default: return kXmlErrorOtherBase | (m_libxmlCode & 0xFF);
  }
}

std::u16string ErrorCollector::MappedReason(LONG code) const {
  switch (code) {
    case kXmlErrorMissingRoot: return Reason("XML document must have a top level element.");
    case kXmlErrorInvalidAtTopLevel: return Reason("Invalid at the top level of the document.");
    case kXmlErrorMultipleRoots: return Reason("Only one top level element is allowed in an XML document.");
    case kXmlErrorEndTagMismatch:
      return Reason("End tag '" + m_endTag + "' does not match the start tag '" + m_startTag + "'.");
    case kXmlErrorLessThanInAttribute: return Reason("The character '<' cannot be used in an attribute value.");
    case kXmlErrorMissingQuote:
      return Reason("A string literal was expected, but no opening quote character was found.");
    case kXmlErrorUnclosedString: return Reason("A string literal was not closed.");
    case kXmlErrorMissingEquals: return Reason("Missing equals sign between attribute and attribute value.");
    case kXmlErrorMissingWhiteSpace: return Reason("Required white space was missing.");
    case kXmlErrorExpectingTagEnd: return Reason("The character '>' was expected.");
    case kXmlErrorBadStartNameChar: return Reason("A name was started with an invalid character.");
    case kXmlErrorBadCharData: return Reason("An invalid character was found in text content.");
    case kXmlErrorMissingSemicolon: return Reason("A semi colon character was expected.");
    case kXmlErrorUnclosedComment: return Reason("A comment was not closed.");
    case kXmlErrorUnclosedCData: return Reason("A CDATA section was not closed.");
    case kXmlErrorUnclosedDeclaration: return Reason("A declaration was not closed.");
    default: return Reason(m_message + ".");
  }
}

ParseFailure ErrorCollector::Failure(bool positionsInCharacters) const {
  ParseFailure failure;
  failure.code = Code();
  failure.reason = MappedReason(failure.code);
  failure.srcText = Utf8ToUtf16(m_line);
  failure.line = m_lineNumber;
  failure.linepos = m_column;
  if (m_consumed >= 0 && static_cast<size_t>(m_consumed) <= m_text.size()) {
    failure.filepos = positionsInCharacters ? static_cast<LONG>(Utf8ToUtf16(m_text.substr(0, m_consumed)).size())
                                            : static_cast<LONG>(m_consumed);
  }
  return failure;
}

struct Input {
  std::string_view bytes;
  const char* encoding;  // forced encoding, or null to detect
  int extraOptions;
  bool text;             // positions count characters; the declaration's encoding is read from the text
  bool hasDeclaration;
};

// Counts what the entity references of a document expand to, each entity measured once.
class ExpansionMeter {
 public:
  size_t OfReferences(xmlNodePtr list) {
    size_t total = 0;
    for (xmlNodePtr node = list; node != nullptr && total <= kMaxEntityExpansionBytes; node = node->next) {
      if (node->type == XML_ENTITY_REF_NODE) {
        total += OfEntity(reinterpret_cast<xmlEntityPtr>(node->children));
      } else if (node->type == XML_ELEMENT_NODE) {
        for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
          total += OfReferences(attr->children);
        }
        total += OfReferences(node->children);
      }
    }
    return total;
  }

 private:
  size_t OfEntity(xmlEntityPtr entity) {
    if (entity == nullptr) return 0;
    const auto known = m_sizes.find(entity);
    if (known != m_sizes.end()) return known->second;
    m_sizes[entity] = 0;
    size_t size = 0;
    for (xmlNodePtr node = entity->children; node != nullptr && size <= kMaxEntityExpansionBytes; node = node->next) {
      if (node->type == XML_ENTITY_REF_NODE) {
        size += OfEntity(reinterpret_cast<xmlEntityPtr>(node->children));
      } else if (node->type == XML_ELEMENT_NODE) {
        size += OfReferences(node->children) + TextOf(node);
      } else if (node->content != nullptr) {
        size += static_cast<size_t>(xmlStrlen(node->content));
      }
    }
    m_sizes[entity] = size;
    return size;
  }
  static size_t TextOf(xmlNodePtr element) {
    size_t size = 0;
    for (xmlNodePtr node = element->children; node != nullptr; node = node->next) {
      if (node->content != nullptr) size += static_cast<size_t>(xmlStrlen(node->content));
      if (node->type == XML_ELEMENT_NODE) size += TextOf(node);
    }
    return size;
  }

  std::unordered_map<xmlEntityPtr, size_t> m_sizes;
};

bool IsBlank(const xmlChar* text) {
  for (; text != nullptr && *text != 0; ++text) {
    if (std::strchr(" \t\r\n", *text) == nullptr) return false;
  }
  return true;
}

// Drops the white-space-only text nodes of element content, except where xml:space="preserve" rules.
void StripBlankText(xmlNodePtr parent) {
  xmlNodePtr node = parent->children;
  while (node != nullptr) {
    xmlNodePtr next = node->next;
    if (node->type == XML_TEXT_NODE && parent->type == XML_ELEMENT_NODE && IsBlank(node->content) &&
        xmlNodeGetSpacePreserve(parent) != 1) {
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    } else if (node->type == XML_ELEMENT_NODE) {
      StripBlankText(node);
    }
    node = next;
  }
}

// The failure of a body that holds a NUL character where libxml2 stopped reading.
ParseFailure StoppedAt(const Input& input, size_t offset) {
  const std::string_view before = input.bytes.substr(0, offset);
  const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const std::string_view line = before.substr(lineStart, std::min(before.size() - lineStart, kMaxSourceTextBytes));
  ParseFailure failure;
  failure.code = kXmlErrorBadCharData;
  failure.reason = Reason("An invalid character was found in text content.");
  failure.line = static_cast<LONG>(std::count(before.begin(), before.end(), '\n') + 1);
  if (input.text) {
    failure.srcText = Utf8ToUtf16(line);
    failure.linepos = static_cast<LONG>(Utf8ToUtf16(before.substr(lineStart)).size() + 1);
    failure.filepos = static_cast<LONG>(Utf8ToUtf16(before).size());
  } else {
    failure.linepos = static_cast<LONG>(offset - lineStart + 1);
    failure.filepos = static_cast<LONG>(offset);
  }
  return failure;
}

bool HasElement(xmlDocPtr doc) { return xmlDocGetRootElement(doc) != nullptr; }

std::string StandaloneText(int standalone) { return standalone == 1 ? "yes" : standalone == 0 ? "no" : ""; }

xmlDocPtr Parse(const Input& input, const ParseOptions& options, ParseFailure* failure) {
  PrepareLibxml();
  if (input.bytes.size() > kMaxXmlDocumentBytes || input.bytes.size() > INT_MAX) {
    *failure = FailureWithoutPosition(kXmlErrorTooLarge, Reason("The document is larger than the layer accepts."));
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!context) {
    *failure = FailureWithoutPosition(E_OUTOFMEMORY, Reason("Not enough memory to parse the document."));
    return nullptr;
  }
  const int parseOptions =
      XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | input.extraOptions;
  xmlDocPtr doc;
  bool wellFormed;
  ParseFailure collected;
  {
    ErrorCollector errors(input.bytes);
    doc = xmlCtxtReadMemory(context.get(), input.bytes.data(), static_cast<int>(input.bytes.size()), nullptr,
                            input.encoding, parseOptions);
    wellFormed = doc != nullptr && context->wellFormed && !errors.HasError() && HasElement(doc);
    const long consumed = xmlByteConsumed(context.get());
    if (wellFormed && consumed >= 0 && static_cast<size_t>(consumed) < input.bytes.size()) {
      // libxml2 takes a NUL character for the end of its input; the rest of the body must not be dropped unseen.
      wellFormed = false;
      collected = StoppedAt(input, static_cast<size_t>(consumed));
    } else if (!wellFormed) {
      collected = errors.HasError() ? errors.Failure(input.text)
                                    : FailureWithoutPosition(kXmlErrorMissingRoot,
                                                             Reason("XML document must have a top level element."));
    }
  }
  if (!wellFormed) {
    xmlFreeDoc(doc);
    *failure = collected;
    return nullptr;
  }
  if (options.prohibitDtd && (doc->intSubset != nullptr || doc->extSubset != nullptr)) {
    xmlFreeDoc(doc);
    *failure = FailureWithoutPosition(kXmlErrorDtdProhibited, Reason("DTD is prohibited."));
    return nullptr;
  }
  if (ExpansionMeter().OfReferences(doc->children) > kMaxEntityExpansionBytes) {
    xmlFreeDoc(doc);
    *failure = FailureWithoutPosition(kXmlErrorEntityExpansion,
                                      Reason("Entity references expand to more text than the layer accepts."));
    return nullptr;
  }
  if (!options.preserveWhiteSpace) StripBlankText(xmlDocGetRootElement(doc));
  if (input.hasDeclaration) {
    const std::string_view text = input.bytes;
    const std::string encoding =
        input.text ? PseudoAttribute(text.substr(0, text.find("?>")), "encoding")
                   : std::string(doc->encoding == nullptr ? "" : reinterpret_cast<const char*>(doc->encoding));
    InsertDeclaration(doc, doc->version == nullptr ? "1.0" : reinterpret_cast<const char*>(doc->version), encoding,
                      StandaloneText(doc->standalone));
  }
  return doc;
}

bool StartsWithDeclaration(std::string_view bytes) {
  static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  if (bytes.size() >= 6 && bytes.substr(0, 5) == "<?xml" && std::strchr(" \t\r\n", bytes[5]) != nullptr) return true;
  // UTF-16 in either byte order, with or without its byte-order mark.
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    bytes.remove_prefix(2);
  }
  std::string narrow;
  for (size_t i = 0; i + 1 < bytes.size() && narrow.size() < 6; i += 2) {
    if (bytes[i] != 0 && bytes[i + 1] != 0) return false;
    narrow += bytes[i] != 0 ? bytes[i] : bytes[i + 1];
  }
  return narrow.size() == 6 && narrow.substr(0, 5) == "<?xml" && std::strchr(" \t\r\n", narrow[5]) != nullptr;
}

}  // namespace

xmlDocPtr ParseXmlText(std::u16string_view text, const ParseOptions& options, ParseFailure* failure) {
  if (text.size() > kMaxXmlDocumentBytes / sizeof(WCHAR)) {
    *failure = FailureWithoutPosition(kXmlErrorTooLarge, Reason("The document is larger than the layer accepts."));
    return nullptr;
  }
  const std::string utf8 = Utf16ToUtf8(text);
  const Input input{utf8, "UTF-8", XML_PARSE_IGNORE_ENC, true, StartsWithDeclaration(utf8)};
  return Parse(input, options, failure);
}

xmlDocPtr ParseXmlBytes(std::string_view bytes, const ParseOptions& options, ParseFailure* failure) {
  const Input input{bytes, nullptr, 0, false, StartsWithDeclaration(bytes)};
  return Parse(input, options, failure);
}

ParseFailure FailureWithoutPosition(LONG code, std::u16string reason) {
  ParseFailure failure;
  failure.code = code;
  failure.reason = std::move(reason);
  return failure;
}
