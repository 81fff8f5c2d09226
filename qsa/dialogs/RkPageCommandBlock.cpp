/*
 * Gets the commands of a web page in two separate steps. DecodePageCommandBlock finds the marked
 * block in the page's text and turns its hexadecimal digits into bytes; ReadPageCommands takes a
 * loaded XML document and fills one _TActionStruct for each action element it can fetch. Both
 * steps enforce an upper limit and throw a CRkQsaException beyond it, while a missing block or an
 * absent document is an ordinary result, false or an empty list.
 */
#include "qsa/dialogs/RkPageCommandBlock.h"

#include "qsa/base/RkQsaException.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

constexpr LPCWSTR kErrorSource = u"qsa\\dialogs\\RkPageCommandBlock.cpp";
// "The server sent unexpected data."
constexpr UINT IDS_UNEXPECTED_DATA = 81;

// The result is 0 to 15, or -1 for a character that is no hexadecimal digit, which the decoder
// uses to skip separators.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value at the path, else at the fallback path (when given), else the default; a value that is there but
// empty stays empty.
CString ValueAt(IXMLDOMNode* action, LPCWSTR path, LPCWSTR fallback = nullptr, LPCWSTR defaultText = u"") {
  CString text;
  if (SUCCEEDED(XmlSelectSingleNodeText(action, path, text))) return text;
  if (fallback != nullptr && SUCCEEDED(XmlSelectSingleNodeText(action, fallback, text))) return text;
  return CString(defaultText);
}

// Looks for the restriction directly under the action first and under its media element second;
// with neither the value is empty. The name goes into the XPath text unescaped, so it must contain
// no apostrophe; the callers below pass plain literals.
CString RestrictionAt(IXMLDOMNode* action, LPCWSTR what) {
  CString own;
  own.Format(u"restrict[@what = '%s']/@value", what);
  CString media;
  media.Format(u"media/restrict[@what = '%s']/@value", what);
  return ValueAt(action, own.GetString(), media.GetString());
}

}  // namespace

bool DecodePageCommandBlock(std::u16string_view body, std::vector<BYTE>& bytes) {
  bytes.clear();
  const size_t marker = body.find(kPageCommandMarker);
  if (marker == std::u16string_view::npos) return false;
  std::u16string_view data = body.substr(marker + std::char_traits<char16_t>::length(kPageCommandMarker));
  // The block ends at the first "#"; without one it runs to the end of the page's text.
  data = data.substr(0, data.find(u'#'));
  // Holds the first digit of a pair, or -1 between pairs. "3C 61" gives 3 and 12, so 3 << 4 | 12
  // is 0x3C, then skips the space and gives 0x61. A single digit left at the end is dropped.
  int high = -1;
  for (const char16_t c : data) {
    const int digit = HexValue(c);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
      continue;
    }
    // Tested only when a further byte is complete, so a block of exactly kMaxPageCommandBytes
    // still passes. The output is cleared first, so the caller is not left with part of a block.
    if (bytes.size() == kMaxPageCommandBytes) {
      bytes.clear();
      // Thrown as a pointer, in the MFC manner, so a handler has to catch CRkQsaException*.
      throw new CRkQsaException(kErrorSource, __LINE__, E_INVALIDARG, IDS_UNEXPECTED_DATA);
    }
    bytes.push_back(static_cast<BYTE>(high << 4 | digit));
    high = -1;
  }
  return true;
}

_TActionStruct ReadPageCommand(IXMLDOMNode* action) {
  _TActionStruct command;
  command.m_action = ValueAt(action, u"@value");
  command.m_url = ValueAt(action, u"@url");
  command.m_target = ValueAt(action, u"@target");
  command.m_name = ValueAt(action, u"@name", u"media/@name");
  command.m_album = ValueAt(action, u"@album", u"media/@album");
  // The default of 3 applies only when neither attribute is there.
  command.m_retry = ValueAt(action, u"@retry", u"media/@retry", u"3");
  command.m_id = ValueAt(action, u"@id");
  command.m_width = ValueAt(action, u"@width");
  command.m_height = ValueAt(action, u"@height");
  command.m_status = ValueAt(action, u"@status");
  command.m_restrict_format = RestrictionAt(action, u"format");
  command.m_restrict_purpose = RestrictionAt(action, u"purpose");
  command.m_restrict_minwidth = RestrictionAt(action, u"minwidth");
  command.m_restrict_maxwidth = RestrictionAt(action, u"maxwidth");
  command.m_restrict_minheight = RestrictionAt(action, u"minheight");
  command.m_restrict_maxheight = RestrictionAt(action, u"maxheight");
  command.m_restrict_minsize = RestrictionAt(action, u"minsize");
  command.m_restrict_maxsize = RestrictionAt(action, u"maxsize");
  command.m_restrict_quality = RestrictionAt(action, u"quality");
  command.m_restrict_minbitrate = RestrictionAt(action, u"minbitrate");
  command.m_restrict_maxbitrate = RestrictionAt(action, u"maxbitrate");
  command.m_restrict_channels = RestrictionAt(action, u"channels");
  command.m_restrict_samplerate = RestrictionAt(action, u"samplerate");
  command.m_restrict_framerate = RestrictionAt(action, u"framerate");
  command.m_restrict_videobitrate = RestrictionAt(action, u"videobitrate");
  command.m_restrict_aspectratio = RestrictionAt(action, u"aspectratio");
  // From here on the values are the text of child elements, not attributes; request_url falls back
  // to the element upload_url.
  command.m_method = ValueAt(action, u"method");
  command.m_request_url = ValueAt(action, u"request_url", u"upload_url");
  command.m_response_url = ValueAt(action, u"response_url");
  command.m_data = ValueAt(action, u"data");
  command.m_field_uploadfile = ValueAt(action, u"field_uploadfile");
  return command;
}

std::vector<_TActionStruct> ReadPageCommands(IXMLDOMDocument* document) {
  std::vector<_TActionStruct> commands;
  if (document == nullptr) return commands;
  CComQIPtr<IXMLDOMDocument2> selecting(document);
  if (selecting) {
    // Set before the query, because the property belongs to the document and also governs the
    // paths that ReadPageCommand evaluates on its nodes.
    selecting->setProperty(CComBSTR(u"SelectionLanguage"), CComVariant(u"XPath"));
  }
  CComPtr<IXMLDOMNodeList> actions;
  if (FAILED(document->selectNodes(CComBSTR(u"zemclientaction/action"), &actions)) || !actions) return commands;
  LONG count = 0;
  if (FAILED(actions->get_length(&count)) || count <= 0) return commands;
  // Checked before the first action is read, so a list that is too long is refused whole and not
  // cut short.
  if (static_cast<size_t>(count) > kMaxPageCommands) {
    throw new CRkQsaException(kErrorSource, __LINE__, E_INVALIDARG, IDS_UNEXPECTED_DATA);
  }
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> action;
    // An action that cannot be fetched is passed over, so the result can be shorter than count;
    // the others keep their order.
    if (SUCCEEDED(actions->get_item(i, &action)) && action) commands.push_back(ReadPageCommand(action));
  }
  return commands;
}
