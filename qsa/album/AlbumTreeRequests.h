// Request documents of the album service's folder and album kinds: the tree, an album's content, and creating,
// changing, moving and deleting folders and albums.
#pragma once

#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumRecords.h"

HRESULT BuildFolderTreeRequest(IXMLDOMDocument** document);
HRESULT BuildAlbumContentRequest(IXMLDOMDocument** document, DWORD albumId);
HRESULT BuildCreateFolderRequest(IXMLDOMDocument** document, const TFolderInfo& folder);
// Names the folder by its id, its values below it.
HRESULT BuildSetFolderRequest(IXMLDOMDocument** document, const TFolderInfo& folder);
// The values alone, without the folder's id.
HRESULT BuildSetFolder2Request(IXMLDOMDocument** document, const TFolderInfo& folder);
// position counts from 1.
HRESULT BuildMoveFolderRequest(IXMLDOMDocument** document, DWORD folderId, int position);
HRESULT BuildDeleteFolderRequest(IXMLDOMDocument** document, DWORD folderId);
HRESULT BuildCreateAlbumRequest(IXMLDOMDocument** document, const TAlbumInfo& album);
// Names the album by its id, its values below it.
HRESULT BuildSetAlbumRequest(IXMLDOMDocument** document, const TAlbumInfo& album);
// The values alone, without the album's id.
HRESULT BuildSetAlbum2Request(IXMLDOMDocument** document, const TAlbumInfo& album);
// position counts from 1.
HRESULT BuildMoveAlbumRequest(IXMLDOMDocument** document, DWORD albumId, DWORD folderId, int position);
HRESULT BuildDeleteAlbumRequest(IXMLDOMDocument** document, DWORD albumId);
HRESULT BuildSetAlbumPropertyRequest(IXMLDOMDocument** document, DWORD albumId, BOOL audioBackground);
