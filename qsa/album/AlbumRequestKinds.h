// The request kinds of the album service: number, version and document type of each, as the service knows them.
#pragma once

#include "qsa/album/AlbumRequestDocument.h"

// Constant descriptions of the requests, which BuildAlbumRequest turns into a document's skeleton:
// the number and version become attributes of `request`, and the path becomes the system
// identifier of the document type. Version and path state the same version twice, "1.1" beside
// "_1_1.dtd", so the two have to change together. The path's first folder follows the number
// range, such as `album` for the 2000s and `media` for the 4000s.
inline constexpr TAlbumRequestKind kRequestServiceList{200, u"1.0", u"system/request_get_service_url_1_0.dtd"};
// Begin makes of this a `request` with id="1000" and version="1.1".
inline constexpr TAlbumRequestKind kRequestLogin{1000, u"1.1", u"access/request_login_1_1.dtd"};
inline constexpr TAlbumRequestKind kRequestLogout{1001, u"1.0", u"access/request_logout_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestRefreshSession{1002, u"1.0", u"access/request_refresh_session_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestFolderTree{2000, u"1.1", u"album/request_get_folder_album_tree_1_1.dtd"};
// The version belongs to the single kind, not to its range: this one is at 1.2 while the folder
// tree is at 1.1.
inline constexpr TAlbumRequestKind kRequestAlbumContent{2020, u"1.2",
                                                        u"album/request_get_all_media_from_album_1_2.dtd"};
inline constexpr TAlbumRequestKind kRequestCreateFolder{2100, u"1.0", u"album/request_create_folder_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestSetFolder{2101, u"1.0", u"album/request_set_folder_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestMoveFolder{2102, u"1.0", u"album/request_move_folder_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestDeleteFolder{2103, u"1.0", u"album/request_delete_folder_1_0.dtd"};
// Creating is at 1.2, setting at 1.1, moving and deleting at 1.0; raising one leaves the others as
// they are.
inline constexpr TAlbumRequestKind kRequestCreateAlbum{2200, u"1.2", u"album/request_create_album_1_2.dtd"};
inline constexpr TAlbumRequestKind kRequestSetAlbum{2201, u"1.1", u"album/request_set_album_1_1.dtd"};
inline constexpr TAlbumRequestKind kRequestMoveAlbum{2202, u"1.0", u"album/request_move_album_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestDeleteAlbum{2203, u"1.0", u"album/request_delete_album_1_0.dtd"};
// Numbers have gaps (2204 is not used here), so a number can't be worked out by counting on from
// its neighbour.
inline constexpr TAlbumRequestKind kRequestSetAlbumProperty{2205, u"1.0",
                                                            u"album/request_set_album_property_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestMediaDetail{4000, u"1.3", u"media/request_get_media_detail_1_3.dtd"};
inline constexpr TAlbumRequestKind kRequestMediaUrl{4001, u"1.2", u"media/request_get_media_url_1_2.dtd"};
inline constexpr TAlbumRequestKind kRequestArchiveList{4080, u"1.0", u"media/request_get_all_archive_media_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestMoveMedia{4400, u"1.0", u"media/request_move_media_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestDeleteMedia{4410, u"1.0", u"media/request_delete_media_1_0.dtd"};
// Deleting from the archive has its own number and document type; 4410 can't stand in for it.
inline constexpr TAlbumRequestKind kRequestDeleteArchiveMedia{4413, u"1.0",
                                                              u"media/request_delete_media_from_archive_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestMediaOrder{4430, u"1.0",
                                                      u"media/request_set_new_media_position_for_album_1_0.dtd"};
// Adding to an album is a different request from moving (4400), with its own document type.
inline constexpr TAlbumRequestKind kRequestAddMediaToAlbum{4501, u"1.0", u"media/request_add_media_to_album_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestPrepareUpload{4600, u"1.0", u"media/request_prepare_upload_media_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestUsedLimits{6001, u"1.0", u"ticket/request_get_main_used_limits_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestHtmlExportCode{8532, u"1.0",
                                                          u"service/request_get_html_export_code_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestWebsite{8713, u"1.0", u"service/request_get_website_1_0.dtd"};
inline constexpr TAlbumRequestKind kRequestUserDetail{9500, u"1.0", u"user/request_get_user_detail_1_0.dtd"};
