// One command of an album page: the word and every value the page gave with it, as texts. A plain value record;
// an absent value is empty.
#pragma once

#include "platform/mfc/CString.h"

struct _TActionStruct {
  CString m_action;
  CString m_url;
  CString m_target;
  CString m_name;
  CString m_album;
  CString m_retry;
  CString m_id;
  CString m_width;
  CString m_height;
  CString m_status;
  CString m_restrict_format;
  CString m_restrict_purpose;
  CString m_restrict_minwidth;
  CString m_restrict_maxwidth;
  CString m_restrict_minheight;
  CString m_restrict_maxheight;
  CString m_restrict_minsize;
  CString m_restrict_maxsize;
  CString m_restrict_quality;
  CString m_restrict_minbitrate;
  CString m_restrict_maxbitrate;
  CString m_restrict_channels;
  CString m_restrict_samplerate;
  CString m_restrict_framerate;
  CString m_restrict_videobitrate;
  CString m_restrict_aspectratio;
  CString m_method;
  CString m_request_url;
  CString m_response_url;
  CString m_data;
  CString m_field_uploadfile;
};
