// Turning the folder tree answer into the cached tree: folders with their albums and the albums' type lists.
#pragma once

#include "platform/msxml/Msxml.h"
#include "qsa/album/RkFolderTree.h"

// Appends the answer's folders to a tree that holds at most the archive folder; a tree with more folders is left as
// it is. E_FAIL for a null answer; a folder or album with a wrong id ends the build with E_FAIL, the folders read
// before it staying in the tree.
HRESULT BuildFolderTree(IXMLDOMDocument* tree, CRkFolderTree& folders);
// Appends the albums of one folder element to the folder; count gets the number of distinct album ids.
HRESULT ReadFolderAlbums(IXMLDOMNode* folderNode, CRkFolder& folder, DWORD& count);
// The type list of an album element from its media_type children: at most ten codes, "mixed" (any case) standing
// for image, video and audio and ending the list.
void ReadAlbumTypes(IXMLDOMNode* albumNode, TAlbumInfo& album);
