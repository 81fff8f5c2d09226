// The album interfaces of the host as the central object's smart pointers ask for them by type, and the calls
// about one collected file that the collection and the engage request share.
#pragma once

#include "orvekqsa/IRkQsaAlbums.h"
#include "orvekqsa/IRkUserData.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceId.h"
#include "platform/mfc/CString.h"

template <>
struct InterfaceId<IRkQsaCB_Album> {
  static constexpr const IID& value = IID_IRkQsaCB_Album;
};
template <>
struct InterfaceId<IRkQsaCB_AlbumEx> {
  static constexpr const IID& value = IID_IRkQsaCB_AlbumEx;
};
template <>
struct InterfaceId<IRkQsaCB_FileTags> {
  static constexpr const IID& value = IID_IRkQsaCB_FileTags;
};
template <>
struct InterfaceId<IRkQsaCB_UserAccount> {
  static constexpr const IID& value = IID_IRkQsaCB_UserAccount;
};

// QSA_GetFileInformation about the file of the record, with the host's indexes read out of the packed record.
HRESULT AskFileInformation(IRkQsaCB_Album* album, const _TCBFileInfo& file, DWORD property, void* buffer, DWORD size);
// The host's tag type of an album's or file's indexes; 0 when the host does not say.
DWORD AskTagType(IRkQsaCB_FileTags* tags, DWORD album, DWORD file);
// The host's extra export types; false when the host does not offer them or the call fails.
bool AskExtTypes(IUnknown* host, _TCBAlbumExEntry (&entries)[kAlbumExEntryCount]);
// The text of a packed record field of capacity characters, up to its terminator or its end.
CString FieldText(const void* field, size_t capacity);
// Puts the delivered picture's size in place of "#xs" and "#ys" of an upload address.
void ReplaceSizePlaceholders(CString& url, DWORD width, DWORD height);
