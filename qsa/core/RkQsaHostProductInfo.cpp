// The product record the central object works with: what the host says, completed with a test name, the host
// program's version and a client GUID that stays the same across runs, and with the overrides of the settings.
#include <cstring>

#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "platform/types/Guid.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr UINT IDS_NO_CLIENT_ID = 74;
// Characters of a record's text field, without the terminator.
constexpr int kFieldChars = 127;

// Cuts the text to 127 characters, so one of 200 loses its last 73. The whole field is cleared
// first, which leaves the terminator in place and no remains of a longer earlier text.
void CopyField(WCHAR (&field)[128], const CString& text) {
  const int count = text.GetLength() < kFieldChars ? text.GetLength() : kFieldChars;
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, text.GetString(), count * sizeof(WCHAR));
}

DWORD LittleEndian32(const BYTE* bytes) {
  // The bytes 01 02 03 04 give 0x04030201. The top byte is widened to DWORD before its shift,
  // since a value of 0x80 or more would otherwise reach the sign bit of an int.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

}  // namespace

// Reads up to four numbers divided by dots; numbers without a part in the text keep their former
// value. "5.2.1" sets 5, 2 and 1 and leaves the fourth alone. Another character ends the reading
// and drops the number in progress, so "5.2b" sets just the 5.
void CRkQsa::ParseVersionText(const CString& text, DWORD (&numbers)[4]) {
  int part = 0;
  DWORD value = 0;
  for (int i = 0; i <= text.GetLength() && part < 4; ++i) {
    // One step past the end a dot is supplied, which stores the last number like the others.
    const WCHAR c = i < text.GetLength() ? text[i] : u'.';
    if (c >= u'0' && c <= u'9') {
      // Each number is held to 16 bits as it grows, so 65537 becomes 1.
      value = (value * 10 + (c - u'0')) & 0xFFFF;
    } else if (c == u'.') {
      numbers[part++] = value;
      value = 0;
    } else {
      break;
    }
  }
}

// A marker switches the part that the following characters go to: "12*ab#cd" gives "12", "ab" and
// "cd". The markers may come in either order, and a repeated one goes on with the same part.
void CRkQsa::SplitProductName(const CString& name, CString& productId, CString& mandator, CString& partner) {
  productId.Empty();
  mandator.Empty();
  partner.Empty();
  CString* target = &productId;
  for (int i = 0; i < name.GetLength(); ++i) {
    if (name[i] == u'*') {
      target = &mandator;
    } else if (name[i] == u'#') {
      target = &partner;
    } else {
      *target += name[i];
    }
  }
}

// Puts the mandator before the partner and leaves out the marker of an empty part, so "12#cd*ab",
// once split, is joined as "12*ab#cd".
CString CRkQsa::JoinProductName(const CString& productId, const CString& mandator, const CString& partner) {
  CString name = productId;
  if (!mandator.IsEmpty()) name += CString(u"*") + mandator;
  if (!partner.IsEmpty()) name += CString(u"#") + partner;
  return name;
}

HRESULT CRkQsa::GetProductInfo(TQsaProductInfo* product, IUnknown* callback) {
  std::memset(static_cast<void*>(product), 0, sizeof(*product));
  IUnknown* host = HostFor(callback);
  void* found = nullptr;
  if (host != nullptr && SUCCEEDED(host->QueryInterface(IID_IRkQsaCB_GetProductInfo, &found))) {
    auto* productInfo = static_cast<IRkQsaCB_GetProductInfo*>(found);
    const HRESULT hr = productInfo->QSA_GetProductInfo(product);
    productInfo->Release();
    // The host may have filled both fields to the end, so they are terminated before the log and
    // the later steps read them as text.
    product->productName[127] = 0;
    product->clientGuid[127] = 0;
    LogPrintf(g_pBasicLog, LOG_DEBUG,
              u"*callback* QSA_GetProductInfo(this=0x%08lx ICb=0x%08lx) -> hres=0x%08lx, '%s', v%ld.%ld.%ld.%ld, "
              u"guid='%s'",
              this, productInfo, hr, product->productName, product->version[0], product->version[1],
              product->version[2], product->version[3], product->clientGuid);
    // A host that offers the interface must succeed; one without it goes on with the defaults
    // below.
    if (FAILED(hr)) ThrowError(kErrorSource, __LINE__, hr);
  } else {
    LogPrintf(g_pBasicLog, LOG_WARNING, u"*callback* QSA_GetProductInfo: Interface not supported by host application");
  }
  if (product->productName[0] == 0) CopyField(product->productName, CString(u"/test"));
  DWORD (&version)[4] = product->version;
  if ((version[0] | version[1] | version[2] | version[3]) == 0) ParseVersionText(GetProductVersion(CString()), version);
  if (product->clientGuid[0] == 0) {
    GUID guid{};
    const HRESULT hr = CoCreateGuid(&guid);
    if (FAILED(hr)) ThrowError(kErrorSource, __LINE__, hr, IDS_NO_CLIENT_ID);
    CString text;
    // The last eight bytes go in as two little-endian numbers with no dash between, so 01 02 03 04
    // 05 06 07 08 reads 0403020108070605.
    text.Format(u"{%08lx-%04lx-%04lx-%08lx%08lx}", static_cast<DWORD>(guid.Data1), static_cast<DWORD>(guid.Data2),
                static_cast<DWORD>(guid.Data3), LittleEndian32(guid.Data4), LittleEndian32(guid.Data4 + 4));
    // The new GUID is merely the default: one already in the settings wins.
    CopyField(product->clientGuid, ReadSettingString(u"qsa", u"guid", text, TRUE));
  }
  CString productId, mandator, partner;
  SplitProductName(CString(product->productName), productId, mandator, partner);
  // Each part can be overridden alone, with the host's part as its default. CopyField cuts the
  // joined name again, since overrides may make it longer than the field.
  CopyField(product->productName, JoinProductName(ReadSettingString(u"main", u"override_productid", productId),
                                                  ReadSettingString(u"main", u"override_mandator", mandator),
                                                  ReadSettingString(u"main", u"override_partner", partner)));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Final Product Info: '%s', v%ld.%ld.%ld.%ld, guid='%s'", product->productName,
            product->version[0], product->version[1], product->version[2], product->version[3], product->clientGuid);
  return S_OK;
}
