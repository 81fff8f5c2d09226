// The refused settings of the automatic settings. The downloaded file comes from outside: it must not choose the
// code or resources the component loads, what and where it logs, the addresses that carry the user's login or the
// client's identity, nor make the component open anything but a web address.
#include "qsa/core/AutoSettingFilter.h"

#include "qsa_helper/BasicLogLog.h"

namespace {

// A section and a key; a pattern ending in '*' matches every name that begins with the rest.
struct TRefusedSetting {
  const WCHAR* section;
  const WCHAR* key;
};

constexpr TRefusedSetting kRefusedSettings[] = {
    {u"localization", u"*"},  {u"main", u"localization"}, {u"xmlname_*", u"*"}, {u"main", u"xmlname_*"},
    {u"logging", u"*"},       {u"userdata", u"starturl"}, {u"service_api_*", u"*"}, {u"qsa", u"guid"},
};

bool Matches(const WCHAR* pattern, const CString& name) {
  CString text(pattern);
  if (text.GetLength() > 0 && text[text.GetLength() - 1] == u'*') {
    text = text.Left(text.GetLength() - 1);
    return name.GetLength() >= text.GetLength() && name.Left(text.GetLength()).CompareNoCase(text) == 0;
  }
  return name.CompareNoCase(text) == 0;
}

// A scheme of two or more characters before a ':' (one letter is a drive).
bool HasScheme(const CString& value) {
  const int colon = value.Find(u':');
  if (colon < 2) return false;
  for (int i = 0; i < colon; ++i) {
    const WCHAR c = value[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

}  // namespace

bool CAutoSettingFilter::IsAllowed(const CString& section, const CString& key, const CString& value) {
  if (IsRefusedKey(section, key)) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Automatic settings: key '%s' of section '%s' may not be set",
              key.GetString(), section.GetString());
    return false;
  }
  if (IsRefusedAddress(value)) {
    LogPrintf(g_pBasicLog, LOG_ERR,
              u"Automatic settings: key '%s' of section '%s' names an address that is not http or https",
              key.GetString(), section.GetString());
    return false;
  }
  return true;
}

bool CAutoSettingFilter::IsRefusedKey(const CString& section, const CString& key) {
  for (const TRefusedSetting& refused : kRefusedSettings) {
    if (Matches(refused.section, section) && Matches(refused.key, key)) return true;
  }
  return false;
}

bool CAutoSettingFilter::IsRefusedAddress(const CString& value) {
  CString text = value;
  text.Trim();
  if (text.Find(u"://") < 0 && !HasScheme(text)) return false;
  CString lower = text;
  lower.MakeLower();
  const bool web = lower.Left(7) == u"http://" || lower.Left(8) == u"https://";
  return !web;
}
