// A sample community plug-in: a video community with the short code "yt" and community id 1, whose pages lie on
// example addresses. InvokeWithId counts its calls and InvokeWithData writes value + calls into the DWORD it is
// given, so a host can see it driven.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "orvekqsa/RkCommunityPlugin.h"

namespace {

constexpr HRESULT kOk = 0;
// The cast keeps the bit pattern; with the top bit set the signed HRESULT is negative, which is
// what marks a failure.
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057u);
constexpr DWORD kCommunityId = 1;
constexpr DWORD kServiceId = 15;
// {D15F028E-5229-4D61-A0E7-3FD64860C9DB}: the HTTP client's progress receiver.
constexpr IID kNotifyStatusIid = {0xD15F028E, 0x5229, 0x4D61, {0xA0, 0xE7, 0x3F, 0xD6, 0x48, 0x60, 0xC9, 0xDB}};

// Counts its own references, starting at zero: the pointer from CreateCommunity carries no
// reference until the host calls AddRef, and the Release that brings the count back to zero
// deletes the object.
class CSampleCommunity final : public IRkCommunityPlugin {
 public:
  // The reference taken on the context lasts as long as the object and is given back in the
  // destructor. The record is zeroed first, so the fields not set here read as zero.
  explicit CSampleCommunity(IUnknown* context) : m_context(context) {
    m_context->AddRef();
    std::memset(&m_info, 0, sizeof m_info);
    m_info.cbSize = sizeof m_info;
    m_info.communityId = kCommunityId;
    const char16_t name[] = u"Sample video community";
    // sizeof counts the terminator too: 22 characters and the null make 23 units, or 46 bytes.
    std::memcpy(m_info.pluginData0, name, sizeof name);
  }
  ~CSampleCommunity() override { m_context->Release(); }
  CSampleCommunity(const CSampleCommunity&) = delete;
  CSampleCommunity& operator=(const CSampleCommunity&) = delete;

  // A refused interface leaves null in the out pointer; a granted one adds a reference the caller
  // has to release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return kNoInterface;
    if (!(iid == kNotifyStatusIid)) {
      *object = nullptr;
      return kNoInterface;
    }
    *object = this;
    AddRef();
    return kOk;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refCount; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the member is gone after the delete.
    const ULONG count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(void*, BYTE, BYTE) override { return kOk; }
  HRESULT STDMETHODCALLTYPE OnUploadProgress(void*, BYTE, BYTE) override { return kOk; }
  const WCHAR* STDMETHODCALLTYPE GetText() override { return u"yt"; }
  const WCHAR* STDMETHODCALLTYPE GetRegisterUrl() override { return u"https://community.example/register"; }
  const WCHAR* STDMETHODCALLTYPE GetPasswordReminderUrl() override { return u"https://community.example/password"; }
  const WCHAR* STDMETHODCALLTYPE GetServiceUrl() override { return u"https://community.example/upload"; }
  const WCHAR* STDMETHODCALLTYPE GetWindowTitle() override { return u"Sample video community"; }
  const WCHAR* STDMETHODCALLTYPE GetExtraUrl() override { return u"https://community.example/help"; }
  BOOL STDMETHODCALLTYPE IsEnabled() override { return 1; }
  BOOL STDMETHODCALLTYPE SupportsListKind(DWORD kind) override { return kind == kCommunityListKind; }
  DWORD STDMETHODCALLTYPE GetId() override { return kCommunityId; }
  // On entry cbSize tells how much room the caller has. The smaller of both sizes is copied, so a
  // caller that passes 8 gets the first 8 bytes only.
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, TCommunityInfo* record) override {
    if (record == nullptr || id != kCommunityId || record->cbSize == 0) return kInvalidArgument;
    const DWORD copied = std::min<DWORD>(record->cbSize, m_info.cbSize);
    std::memcpy(record, &m_info, copied);
    // Written after the copy, which has just put the full record's size into this field.
    record->cbSize = copied;
    return kOk;
  }
  // A shorter record replaces only the leading bytes and the rest keeps its earlier content.
  HRESULT STDMETHODCALLTYPE SetInfo(TCommunityInfo* record) override {
    if (record == nullptr || record->cbSize == 0) return kInvalidArgument;
    std::memcpy(&m_info, record, std::min<DWORD>(record->cbSize, sizeof m_info));
    // The copy may have overwritten the size and the id, and GetInfo relies on the size, so both
    // are put back.
    m_info.cbSize = sizeof m_info;
    m_info.communityId = kCommunityId;
    return kOk;
  }
  // The data pointer has to lead to a writable DWORD. After two accepted InvokeWithId calls a
  // value of 5 writes 7.
  HRESULT STDMETHODCALLTYPE InvokeWithData(void* data, DWORD id, DWORD value) override {
    if (data == nullptr || id != kCommunityId) return kInvalidArgument;
    *static_cast<DWORD*>(data) = value + m_invocations;
    return kOk;
  }
  // A call with a foreign id is refused before the counter moves, so it does not show in
  // InvokeWithData.
  HRESULT STDMETHODCALLTYPE InvokeWithId(DWORD id) override {
    if (id != kCommunityId) return kInvalidArgument;
    ++m_invocations;
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE MapId(DWORD id, DWORD* serviceId) override {
    if (serviceId == nullptr || id != kCommunityId) return kInvalidArgument;
    *serviceId = kServiceId;
    return kOk;
  }

 private:
  std::atomic<ULONG> m_refCount{0};
  IUnknown* m_context;
  TCommunityInfo m_info;
  DWORD m_invocations = 0;
};

}  // namespace

// A null context is turned away here because the constructor calls AddRef on it at once. The
// second argument is ignored, and C linkage keeps the exported name unmangled.
extern "C" __attribute__((visibility("default"))) IRkCommunityPlugin* CreateCommunity(IUnknown* context, DWORD) {
  return context != nullptr ? new CSampleCommunity(context) : nullptr;
}
