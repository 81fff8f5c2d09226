// XML documents as the component loads answers: from text through loadXML and from bytes through a stream, with
// the parse error read on failure and the tree queried and serialised on success.
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzInput.h"
#include "platform/msxml/Msxml.h"

namespace {

using fuzz::PreparedDocument;

// Drives both outcomes of a load through the interfaces. Nothing here is asserted: returned codes
// only guard null pointers, so a finding is a crash or a sanitizer report. Comparing with
// VARIANT_TRUE, which is -1, sends every other value down the error path.
void Inspect(IXMLDOMDocument2* document, VARIANT_BOOL loaded) {
  if (loaded != VARIANT_TRUE) {
    CComPtr<IXMLDOMParseError> error;
    if (document->get_parseError(&error) != S_OK || !error) return;
    LONG number = 0;
    CComBSTR reason;
    CComBSTR source;
    error->get_errorCode(&number);
    error->get_reason(&reason);
    error->get_srcText(&source);
    error->get_line(&number);
    error->get_linepos(&number);
    return;
  }
  CComBSTR xml;
  document->get_xml(&xml);
  CComPtr<IXMLDOMNodeList> nodes;
  if (document->selectNodes(CComBSTR(u"//*[@id] | //text()"), &nodes) == S_OK && nodes) {
    LONG count = 0;
    nodes->get_length(&count);
    // The cap of 64 nodes bounds the time spent on one input, however many matches the query has.
    for (LONG i = 0; i < count && i < 64; ++i) {
      CComPtr<IXMLDOMNode> node;
      if (nodes->get_item(i, &node) != S_OK || !node) continue;
      CComBSTR text;
      node->get_text(&text);
      CComBSTR name;
      node->get_nodeName(&name);
    }
  }
  // Feeds the serialised text back through the parser, so output produced by get_xml is exercised
  // as input too.
  CComPtr<IXMLDOMDocument2> copy = PreparedDocument();
  VARIANT_BOOL reloaded = VARIANT_FALSE;
  copy->loadXML(xml, &reloaded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer calls this once, before the first input, so COM is initialised before a document is
  // created.
  CoInitialize(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  {
    CComPtr<IXMLDOMDocument2> document = PreparedDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(CComBSTR(fuzz::WideText(bytes)), &loaded);
    Inspect(document, loaded);
  }
  CComPtr<IStream> stream;
  // TRUE makes the stream own its memory and free it on the last release.
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) std::abort();
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  // Write leaves the position at the end; without this rewind, load would start reading after the
  // data.
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->load(CComVariant(static_cast<IUnknown*>(stream.p)), &loaded);
  Inspect(document, loaded);
  return 0;
}
