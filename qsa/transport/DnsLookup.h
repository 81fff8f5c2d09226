// A DNS query for the server of an address, made by the connectivity probe before it pings: an IPv4 address is
// asked for first and an IPv6 one when the name has none, and the answer is written into the log.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

struct TDnsLookup {
  // The host is the server part of the address (without the brackets of an IPv6 literal); empty when the address
  // cannot be split.
  explicit TDnsLookup(const CString& url);

  // TRUE when the host has an IPv4 or an IPv6 address; the address found and its record type are kept.
  bool Lookup();

  // The record type of the address found: DNS_TYPE_A until an IPv6 answer is taken.
  WORD m_wQueryType;
  CString m_strHost;
  // The address found in its text form, empty until a lookup succeeds.
  CString m_strAddress;
};

// The text form of an IPv6 address: lower-case groups without leading zeros, the longest run of two or more zero
// groups (the first of equal runs) written as "::", and an IPv4-mapped address with its last 32 bits dotted.
CString FormatIp6Address(const BYTE (&address)[16]);
