#include "platform/com/ClassTable.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/Memory.h"
#include "platform/types/WideString.h"

namespace {

// The calling thread's COM and OLE counters and the apartment kind of its first CoInitializeEx.
struct ThreadApartment {
  unsigned comCount = 0;
  unsigned oleCount = 0;
  DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local ThreadApartment t_apartment;

struct ClassRecord {
  CLSID clsid;
  std::u16string progId;
  ComClassFactory create;
};

// The table of classes. Each class family of the layer registers itself from a static initialiser, which may run
// before this file's own statics: the table is built on first use.
class ClassList {
 public:
  static ClassList& Instance() {
    static ClassList list;
    return list;
  }
  void Add(const ComClassEntry* entries, size_t count) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < count; ++i) {
      const std::u16string progId = entries[i].progId == nullptr ? std::u16string() : entries[i].progId;
      if (FindProgId(progId) == nullptr && FindClass(entries[i].clsid) == nullptr) {
        m_records.push_back({entries[i].clsid, progId, entries[i].create});
      }
    }
  }
  bool ClassOfProgId(const std::u16string& progId, CLSID* clsid) {
    std::lock_guard<std::mutex> lock(m_lock);
    const ClassRecord* record = FindProgId(progId);
    if (record != nullptr) *clsid = record->clsid;
    return record != nullptr;
  }
  bool Find(REFCLSID clsid, ClassRecord* found) {
    std::lock_guard<std::mutex> lock(m_lock);
    const ClassRecord* record = FindClass(clsid);
    if (record != nullptr) *found = *record;
    return record != nullptr;
  }

 private:
  ClassList() = default;
  const ClassRecord* FindProgId(const std::u16string& progId) const {
    for (const ClassRecord& record : m_records) {
      if (lstrcmpiW(record.progId.c_str(), progId.c_str()) == 0) return &record;
    }
    return nullptr;
  }
  const ClassRecord* FindClass(REFCLSID clsid) const {
    for (const ClassRecord& record : m_records) {
      if (record.clsid == clsid) return &record;
    }
    return nullptr;
  }

  std::mutex m_lock;  // guards m_records
  std::vector<ClassRecord> m_records;
};

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD flags) {
  const DWORD model = flags & COINIT_APARTMENTTHREADED;
  if (t_apartment.comCount > 0 && t_apartment.model != model) return RPC_E_CHANGED_MODE;
  t_apartment.model = model;
  return t_apartment.comCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_apartment.comCount > 0) --t_apartment.comCount;
}

HRESULT OleInitialize(LPVOID reserved) {
  const HRESULT hr = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  return t_apartment.oleCount++ == 0 ? hr : S_FALSE;
}

void OleUninitialize() {
  if (t_apartment.oleCount == 0) return;
  --t_apartment.oleCount;
  CoUninitialize();
}

bool IsComInitializedOnThread() { return t_apartment.comCount > 0; }

void RegisterComClasses(const ComClassEntry* entries, size_t count) { ClassList::Instance().Add(entries, count); }

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  if (ClassList::Instance().ClassOfProgId(progId, clsid)) return S_OK;
  *clsid = GUID{};
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  ClassRecord record;
  if (!ClassList::Instance().Find(clsid, &record)) return REGDB_E_CLASSNOTREG;
  const size_t bytes = (record.progId.size() + 1) * sizeof(OLECHAR);
  *progId = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (*progId == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*progId, record.progId.c_str(), bytes);
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsComInitializedOnThread()) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  ClassRecord record;
  if ((context & CLSCTX_INPROC_SERVER) == 0 || !ClassList::Instance().Find(clsid, &record)) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = record.create(iid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}
