/*
 * Turns the bytes of a dialog template, classic or extended, into one record. A cursor over the
 * bytes checks each read against the end and remembers a failure, so the parsing code can read
 * straight on and test for it only between larger steps. The head comes first, because its layout
 * and item count decide how the items are read, and the caller's record is written only when
 * everything was read.
 */
#include "platform/ui/DialogTemplate.h"

#include <cstring>

namespace platform {

namespace {

constexpr WORD kExtendedSignature = 0xFFFF;
constexpr WORD kExtendedVersion = 1;
constexpr WORD kOrdinalMark = 0xFFFF;

// Reads the fields of a template in order and remembers when one ran past its end.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Ok() const { return ok_; }

  template <class T>
  T Read() {
    T value{};
    if (!Take(sizeof value)) return value;
    // Take has already moved position_ past the value, hence the subtraction. The copy goes
    // through memcpy because a DWORD may lie on a mere WORD boundary.
    std::memcpy(&value, data_ + position_ - sizeof value, sizeof value);
    return value;
  }

  std::u16string ReadString() {
    std::u16string text;
    // A read past the end yields 0 and clears ok_, so an unterminated string ends the loop too.
    for (WCHAR unit = Read<WCHAR>(); ok_ && unit != 0; unit = Read<WCHAR>()) text.push_back(unit);
    return text;
  }

  // The first word decides the form: 0xFFFF is followed by an ordinal, 0 is an empty name, and
  // anything else is already the first character of a string.
  TemplateName ReadName() {
    TemplateName name;
    const WORD first = Read<WORD>();
    if (first == kOrdinalMark) {
      name.isOrdinal = true;
      name.ordinal = Read<WORD>();
    } else if (first != 0) {
      name.text.push_back(static_cast<WCHAR>(first));
      name.text += ReadString();
    }
    return name;
  }

  std::vector<BYTE> ReadBytes(size_t count) {
    if (!Take(count)) return {};
    return std::vector<BYTE>(data_ + position_ - count, data_ + position_);
  }

  void AlignTo(size_t boundary) {
    // Counted from the template's start, not from the memory address: position 22 with boundary 4
    // gets 2 bytes of padding, position 24 none.
    const size_t pad = (boundary - position_ % boundary) % boundary;
    // Padding after the last item may lie past the end.
    position_ = position_ + pad > size_ ? size_ : position_ + pad;
  }

 private:
  bool Take(size_t count) {
    // position_ never exceeds size_, so the subtraction cannot wrap, whereas position_ + count
    // could. Once a read has failed, all later ones fail as well.
    if (!ok_ || count > size_ - position_) {
      ok_ = false;
      return false;
    }
    position_ += count;
    return true;
  }

  const BYTE* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

void ReadHead(TemplateReader& in, DialogTemplate* t, WORD* count) {
  const WORD first = in.Read<WORD>();
  const WORD second = in.Read<WORD>();
  // An extended template starts with the words 1 and 0xFFFF. With another first word it is read as
  // classic here, and ParseDialogTemplate then rejects it by the high word of its style.
  t->extended = second == kExtendedSignature && first == kExtendedVersion;
  if (t->extended) {
    t->helpId = in.Read<DWORD>();
    t->exStyle = in.Read<DWORD>();
    t->style = in.Read<DWORD>();
  } else {
    // The classic head begins with the style, already read as two words.
    t->style = static_cast<DWORD>(first) | static_cast<DWORD>(second) << 16;
    t->exStyle = in.Read<DWORD>();
  }
  *count = in.Read<WORD>();
  t->x = in.Read<short>();
  t->y = in.Read<short>();
  t->cx = in.Read<short>();
  t->cy = in.Read<short>();
  t->menu = in.ReadName();
  t->windowClass = in.ReadName();
  t->title = in.ReadString();
  // Without this bit no font record is stored, and the items follow the title directly.
  if (t->style & DS_SETFONT) {
    t->pointSize = in.Read<WORD>();
    if (t->extended) {
      t->weight = in.Read<WORD>();
      t->italic = in.Read<BYTE>();
      t->charset = in.Read<BYTE>();
    }
    t->typeface = in.ReadString();
  }
}

DialogItemTemplate ReadItem(TemplateReader& in, bool extended) {
  DialogItemTemplate item;
  in.AlignTo(sizeof(DWORD));
  if (extended) {
    // The two layouts keep style and extended style in opposite order.
    item.helpId = in.Read<DWORD>();
    item.exStyle = in.Read<DWORD>();
    item.style = in.Read<DWORD>();
  } else {
    item.style = in.Read<DWORD>();
    item.exStyle = in.Read<DWORD>();
  }
  item.x = in.Read<short>();
  item.y = in.Read<short>();
  item.cx = in.Read<short>();
  item.cy = in.Read<short>();
  item.id = extended ? in.Read<DWORD>() : in.Read<WORD>();
  item.windowClass = in.ReadName();
  item.title = in.ReadName();
  // The classic layout counts the size word itself in the creation data; the extended one does not.
  const WORD extra = in.Read<WORD>();
  // With a size word of 6 the classic layout has 4 bytes of data and the extended one 6; a classic
  // 0 means none.
  const size_t count = extended ? extra : (extra >= sizeof(WORD) ? extra - sizeof(WORD) : 0);
  if (count > 0) {
    if (extended) in.AlignTo(sizeof(WORD));
    item.creationData = in.ReadBytes(count);
  }
  return item;
}

}  // namespace

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out) {
  if (data == nullptr) return false;
  TemplateReader in(static_cast<const BYTE*>(data), size);
  DialogTemplate parsed;
  WORD count = 0;
  ReadHead(in, &parsed, &count);
  if (!in.Ok()) return false;
  const WORD second = static_cast<WORD>(parsed.style >> 16);
  if (!parsed.extended && second == kExtendedSignature) return false;
  // Stopping at the first failed read keeps a large count in a short template from adding
  // thousands of empty items.
  for (WORD i = 0; i < count && in.Ok(); ++i) parsed.items.push_back(ReadItem(in, parsed.extended));
  if (!in.Ok()) return false;
  *out = std::move(parsed);
  return true;
}

LPCWSTR PredefinedControlClass(WORD ordinal) {
  switch (ordinal) {
    case 0x0080:
      return u"Button";
    case 0x0081:
      return u"Edit";
    case 0x0082:
      return u"Static";
    case 0x0083:
      return u"ListBox";
    case 0x0084:
      return u"ScrollBar";
    case 0x0085:
      return u"ComboBox";
    default:
      return nullptr;
  }
}

}  // namespace platform
