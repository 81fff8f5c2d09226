// The album manager: the service's page for managing albums, shown in the component's web dialog through the
// server visit the dialogs register. Its address and size come from settings.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

// The settings (section `xmlapi`) of the page address and of the dialog's size and its frame.
inline constexpr WCHAR kAlbumManagerUrlKey[] = u"kiv_url";
inline constexpr WCHAR kAlbumManagerSizeKey[] = u"kiv_size";
inline constexpr WCHAR kAlbumManagerSizeDefault[] = u"1026,716";
inline constexpr WCHAR kAlbumManagerOffsetKey[] = u"kiv_offset";
inline constexpr WCHAR kAlbumManagerOffsetDefault[] = u"34,71";
// The dialog's title in the string table.
inline constexpr UINT IDS_ALBUM_MANAGER_TITLE = 129;

// The page address: the service's address with the session, the "xml" of its last path segment becoming "plugin";
// empty when that segment holds no "xml" (the address is no album service page).
CString BuildAlbumManagerUrl(const CString& pageUrl, const CString& sessionId);

// A "width,height" setting; a part that cannot be read counts as 0.
SIZE ParseDialogSize(const CString& text);
