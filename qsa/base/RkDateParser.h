// CRkDateParser turns a date text from a server (HTTP headers such as a download's last-modified date, the date
// fields of news feeds) into a UTC FILETIME: the OLE date parser tries first, then one of eight fixed forms.
#pragma once

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

// Raised out of CRkDateParser::ParseDate for a calendar field beyond its range (hour 24, minute 60, day 32).
class CRkDateFieldException : public CException {
 public:
  CRkDateFieldException() : CException(TRUE) {}
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  HRESULT m_sc = E_FAIL;
};

class CRkDateParser {
 public:
  // Years a date may have: earlier ones are refused, later ones do not fit the component's dates.
  static constexpr int kFirstYear = 1970;
  static constexpr int kLastYear = 9999;

  CRkDateParser();

  // 1 when a date was stored, 0 otherwise (the time held before stays). A text with a zone is converted from it,
  // one without is the machine's local time. Throws CRkDateFieldException* for an hour, minute, second or day out
  // of range in a fixed form.
  int ParseDate(const CString& text);
  // FALSE, with the out value untouched, while no date is held.
  BOOL GetFileTime(FILETIME* fileTime) const;

 protected:
  // The calendar fields a form reader finds; time fields stay 0 where the form has none.
  struct TDateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
  };
  // What TokenizeDate finds: day, month, year, hour, minute and second in that order, then the zone text.
  struct TDateTokens {
    TDateFields fields;
    CString zone;
  };

  // The second stage: the reader of the form DetectFormat picks, or 0 (and a log line) when it picks none.
  int ParseDetectedForm(const CString& text);
  // The form 1 to 8 of the text, 0 for none.
  int DetectFormat(const CString& text) const;
  // The index in the zone table of the zone the text names as a whole token; 13 when it holds a '-'; 0 for none.
  int FindTimeZone(const CString& text) const;

  int ParseSlashDate(const CString& text);
  int ParseHttpDate(const CString& text);
  int ParseLongDate(const CString& text);
  int ParseDashDate(const CString& text);
  int ParseShortDate(const CString& text);
  int ParseGermanDate(const CString& text);
  int ParseTokenDate(const CString& text);
  int ParseIsoDate(const CString& text);

  // Splits the text at blanks, ',', TAB, LF and ':'; TRUE when the date fields pass the checks and the zone text is
  // a numeric or a known zone.
  BOOL TokenizeDate(const CString& text, TDateTokens* tokens) const;
  BOOL IsTokenDate(const CString& text) const;

 private:
  // The first stage, through the OLE date parser; FALSE sends the text to the second.
  BOOL ParseOleDate(const CString& text);
  // The end of every form reader: checks the fields and stores them, read in the given zone (zone 13 takes its
  // sign, hours and minutes from zoneText at signAt).
  int StoreFields(const TDateFields& fields, int zone, const CString& zoneText, int signAt);
  // The zone of forms 2, 3 and 6: 13 for a text with a '+', else FindTimeZone of the whole text.
  int ZoneOfText(const CString& text) const;

  FILETIME m_time;
};
