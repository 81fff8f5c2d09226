// The inline style of an element (its style attribute) as far as pixel sizes go: width and height read and set in
// pixels; a size given in another unit, or none, reads as 0. The headless browser lays nothing out.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComObject.h"

struct _xmlNode;

namespace platform::browser {

// The pixel value of the declaration `name` (any case) of a style text such as "width: 120px; color: red"; 0 when
// there is none or its value is not a whole number of pixels.
LONG StylePixels(const std::u16string& style, const std::u16string& name);
// The style text with the declaration `name` set to value pixels (replaced where it was, else appended).
std::u16string WithStylePixels(const std::u16string& style, const std::u16string& name, LONG value);

class HtmlStyle final
    : public ComObject<HtmlStyle, Answers<IDispatch, IHTMLStyle>, DispatchWithoutTypeInfo<IHTMLStyle>> {
 public:
  // keepAlive holds the page the element belongs to.
  HtmlStyle(std::shared_ptr<void> keepAlive, _xmlNode* element)
      : m_keepAlive(std::move(keepAlive)), m_element(element) {}

  HRESULT STDMETHODCALLTYPE get_pixelWidth(LONG* width) override;
  HRESULT STDMETHODCALLTYPE put_pixelWidth(LONG width) override;
  HRESULT STDMETHODCALLTYPE get_pixelHeight(LONG* height) override;
  HRESULT STDMETHODCALLTYPE put_pixelHeight(LONG height) override;

 private:
  std::u16string StyleText() const;
  void SetStyleText(const std::u16string& text);

  std::shared_ptr<void> m_keepAlive;
  _xmlNode* m_element;
};

}  // namespace platform::browser
