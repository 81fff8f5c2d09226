/*
 * Turns what a user or a page's script would do into calls on the control. Elements are looked up
 * afresh through Document(), which picks the page shown or the frame named in m_frame, so a driver
 * kept across navigations follows the control to its current page. Link and form actions read that
 * document, work out an address and hand it to NavigateFromPage together with m_frame; window and
 * key actions go straight to the control.
 */
#include "platform/browser/PageDriver.h"

#include "platform/browser/PageAddress.h"

namespace platform::browser {

PageDriver::PageDriver(IWebBrowser2* browser, std::u16string frame)
    : m_control(static_cast<WebBrowserControl*>(browser)), m_frame(std::move(frame)) {}

HtmlDocument* PageDriver::Document() const {
  HtmlDocument* top = m_control ? m_control->Document() : nullptr;
  if (top == nullptr || m_frame.empty()) return top;
  return top->FrameDocument(m_frame);
}

bool PageDriver::Has(const std::u16string& id) const {
  const HtmlDocument* document = Document();
  return document != nullptr && document->HasElement(id);
}

HRESULT PageDriver::FollowLink(const std::u16string& id) {
  const HtmlDocument* document = Document();
  // A document that is not null also means m_control is not null, so the navigation below needs no
  // test of its own.
  if (document == nullptr || !document->HasElement(id)) return E_INVALIDARG;
  const std::u16string href = document->AttributeAround(id, u"href");
  if (href.empty()) return E_INVALIDARG;
  return m_control->NavigateFromPage(m_frame, href, document->AttributeAround(id, u"target"), nullptr, {});
}

HRESULT PageDriver::SubmitForm(const std::u16string& id,
                               const std::vector<std::pair<std::u16string, std::u16string>>& values) {
  const HtmlDocument* document = Document();
  FormData form;
  if (document == nullptr || !document->FormAround(id, &form)) return E_INVALIDARG;
  for (const auto& [name, value] : values) {
    bool found = false;
    // The loop does not stop at the first match: with two fields named "a", the value 1 sends
    // a=1&a=1.
    for (auto& field : form.fields) {
      if (field.first == name) {
        field.second = value;
        found = true;
      }
    }
    if (!found) form.fields.emplace_back(name, value);
  }
  const std::string data = FormEncode(form.fields);
  const std::u16string target = document->AttributeAround(id, u"target");
  const std::u16string action = form.action.empty() ? document->Url() : form.action;
  if (form.method == u"post") {
    return m_control->NavigateFromPage(m_frame, action, target, &data,
                                       u"Content-Type: application/x-www-form-urlencoded\r\n");
  }
  // For GET the fields replace the action's own query and fragment: on a page at /a/b, the action
  // "find?x=1#top" becomes /a/find, and a field q holding "a b" makes it /a/find?q=a+b. FormEncode
  // gives ASCII only, so each byte can be widened to one character.
  const std::u16string address = ResolveAddress(document->Url(), action);
  const std::u16string withoutQuery = address.substr(0, address.find_first_of(u"?#"));
  return m_control->NavigateFromPage(m_frame, withoutQuery + u"?" + std::u16string(data.begin(), data.end()), target,
                                     nullptr, {});
}

bool PageDriver::RightClick(const std::u16string& id, bool textSelected) {
  return m_control->ShowContextMenu(m_frame, id, textSelected);
}

bool PageDriver::PressKey(UINT key, const std::vector<int>& modifiers) { return m_control->PressKey(key, modifiers); }

bool PageDriver::RaiseScriptError(const std::u16string& message, LONG line) {
  const HtmlDocument* document = Document();
  return m_control->ReportScriptError(message, line, document == nullptr ? std::u16string() : document->Url());
}

void PageDriver::Alert(const std::u16string& text) { m_control->ShowMessage(text); }

void PageDriver::OpenWindow(const std::u16string& url) { m_control->OpenWindow(url); }

bool PageDriver::CloseWindow() { return m_control->CloseWindow(!m_frame.empty()); }

void PageDriver::SetStatusText(const std::u16string& text) { m_control->SetStatusText(text); }

SIZE PageDriver::ResizeTo(LONG width, LONG height) { return m_control->ResizeTo(width, height); }

}  // namespace platform::browser
