// Support of the dialog tests: dialog templates built in memory in the classic and the extended layout, and a
// module of their own whose RT_DIALOG resources they are.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowStyles.h"

namespace dlgtest {

// Describes a dialog and its controls as plain structs and writes them out as the bytes of a
// dialog template, in the classic or the extended layout. Both builders append field by field to a
// growing buffer, so the order of the calls is the file format, and each control starts on a
// four-byte boundary. TemplateModule then registers such byte arrays as the dialog resources of a
// module and makes it the class library's resource module for as long as the object lives.
struct Control {
  // A predefined class by ordinal (0x80 BUTTON ...), else the class name.
  WORD classOrdinal = 0;
  std::u16string className;
  DWORD id = 0;
  std::u16string text;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  std::vector<BYTE> creationData;
};

struct Dialog {
  // DS_SETFONT decides whether the builders write the font fields; without it points and typeface
  // are ignored.
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  WORD points = 8;
  std::u16string typeface = u"MS Sans Serif";
  std::vector<Control> controls;
};

class Bytes {
 public:
  // Appends the value's bytes as they lie in memory, with no padding before them. Callers name T
  // explicitly because its size is the width of the field: Put<WORD>(0) adds two bytes,
  // Put<DWORD>(0) four.
  template <class T>
  void Put(T value) {
    const size_t at = data_.size();
    data_.resize(at + sizeof value);
    std::memcpy(data_.data() + at, &value, sizeof value);
  }
  void PutString(const std::u16string& text) {
    for (char16_t unit : text) Put<WORD>(unit);
    Put<WORD>(0);
  }
  // The word 0xFFFF announces an ordinal in the next word; anything else is the start of a
  // zero-terminated class name.
  void PutClass(const Control& c) {
    if (c.classOrdinal != 0) {
      Put<WORD>(0xFFFF);
      Put<WORD>(c.classOrdinal);
    } else {
      PutString(c.className);
    }
  }
  void PutBytes(const std::vector<BYTE>& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
  // Counts from the start of the buffer, so the buffer must begin where the template begins.
  void Align4() {
    while (data_.size() % 4 != 0) data_.push_back(0);
  }
  std::vector<BYTE> Take() { return std::move(data_); }

 private:
  std::vector<BYTE> data_;
};

inline std::vector<BYTE> BuildExtended(const Dialog& d) {
  Bytes b;
  // The version 1 followed by 0xFFFF marks the extended layout. A classic template has its style
  // in these four bytes.
  b.Put<WORD>(1);
  b.Put<WORD>(0xFFFF);
  b.Put<DWORD>(0);
  b.Put<DWORD>(d.exStyle);
  b.Put<DWORD>(d.style);
  b.Put<WORD>(static_cast<WORD>(d.controls.size()));
  for (short v : {d.x, d.y, d.cx, d.cy}) b.Put<short>(v);
  // Two zero words stand for no menu and the default window class.
  b.Put<WORD>(0);
  b.Put<WORD>(0);
  b.PutString(d.caption);
  if (d.style & DS_SETFONT) {
    b.Put<WORD>(d.points);
    // Weight, italic and character set exist only in the extended layout; the classic one goes
    // from the point size straight to the typeface.
    b.Put<WORD>(400);
    b.Put<BYTE>(0);
    b.Put<BYTE>(1);
    b.PutString(d.typeface);
  }
  for (const Control& c : d.controls) {
    b.Align4();
    b.Put<DWORD>(0);
    b.Put<DWORD>(c.exStyle);
    b.Put<DWORD>(c.style);
    for (short v : {c.x, c.y, c.cx, c.cy}) b.Put<short>(v);
    b.Put<DWORD>(c.id);
    b.PutClass(c);
    b.PutString(c.text);
    // Counts the data bytes alone: three bytes give 3 here, but 5 in the classic layout.
    b.Put<WORD>(static_cast<WORD>(c.creationData.size()));
    b.PutBytes(c.creationData);
  }
  return b.Take();
}

inline std::vector<BYTE> BuildClassic(const Dialog& d) {
  Bytes b;
  b.Put<DWORD>(d.style);
  b.Put<DWORD>(d.exStyle);
  b.Put<WORD>(static_cast<WORD>(d.controls.size()));
  for (short v : {d.x, d.y, d.cx, d.cy}) b.Put<short>(v);
  b.Put<WORD>(0);
  b.Put<WORD>(0);
  b.PutString(d.caption);
  if (d.style & DS_SETFONT) {
    b.Put<WORD>(d.points);
    b.PutString(d.typeface);
  }
  for (const Control& c : d.controls) {
    b.Align4();
    b.Put<DWORD>(c.style);
    b.Put<DWORD>(c.exStyle);
    for (short v : {c.x, c.y, c.cx, c.cy}) b.Put<short>(v);
    // The classic layout has 16 bits for an id, so -1 is stored as 0xFFFF.
    b.Put<WORD>(static_cast<WORD>(c.id));
    b.PutClass(c);
    b.PutString(c.text);
    // The classic layout counts the size word in.
    b.Put<WORD>(c.creationData.empty() ? 0 : static_cast<WORD>(c.creationData.size() + sizeof(WORD)));
    b.PutBytes(c.creationData);
  }
  return b.Take();
}

// The dialog most tests use: a name field, OK (the default button) and Cancel.
inline constexpr WORD kNameDialogId = 100;
inline constexpr int kNameEditId = 1001;
inline constexpr int kLabelId = -1;

// Tests address these controls by index, such as 1 for the name field and 3 for Cancel, so their
// order matters.
inline Dialog NameDialog() {
  Dialog d;
  d.x = 10;
  d.y = 20;
  d.cx = 200;
  d.cy = 100;
  d.caption = u"Ihr Name";
  d.controls = {
      {0x82, u"", static_cast<DWORD>(kLabelId), u"Name:", 10, 10, 40, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, {}},
      {0x81,
       u"",
       kNameEditId,
       u"Anna",
       50,
       10,
       100,
       12,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER,
       WS_EX_CLIENTEDGE,
       {}},
      {0x80, u"", IDOK, u"OK", 10, 70, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {}},
      {0x80, u"", IDCANCEL, u"Abbrechen", 70, 70, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {}},
  };
  return d;
}

// A module handle of its own whose resources are the given templates; while it lives it is also the class
// library's resource module.
class TemplateModule {
 public:
  explicit TemplateModule(std::vector<std::pair<WORD, std::vector<BYTE>>> templates)
      : templates_(std::move(templates)) {
    // Each entry points into the byte vectors held by templates_, which must therefore stay
    // unchanged while the table is registered.
    for (const auto& [id, bytes] : templates_) {
      entries_.push_back(
          platform::ResourceEntry{{nullptr, 5}, {nullptr, id}, 0, bytes.data(), static_cast<DWORD>(bytes.size())});
    }
    platform::RegisterResourceTable(Handle(), entries_.data(), entries_.size());
    AfxSetResourceHandle(Handle());
  }
  ~TemplateModule() {
    AfxSetResourceHandle(nullptr);
    platform::UnregisterResourceTable(Handle());
  }
  TemplateModule(const TemplateModule&) = delete;
  TemplateModule& operator=(const TemplateModule&) = delete;

  // The object's own address serves as the handle. It is unique while the object lives, and a copy
  // would have a different one, which is why copying is ruled out.
  HMODULE Handle() const { return reinterpret_cast<HMODULE>(const_cast<TemplateModule*>(this)); }

 private:
  std::vector<std::pair<WORD, std::vector<BYTE>>> templates_;
  std::vector<platform::ResourceEntry> entries_;
};

}  // namespace dlgtest
