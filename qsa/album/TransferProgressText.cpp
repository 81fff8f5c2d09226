/*
 * Builds the progress text in two passes: the line takes file name, sizes and remaining time, and
 * the title format then takes that finished line as its single argument.
 */
#include "qsa/album/TransferProgressText.h"

#include "qsa/base/ByteSize.h"

CString FormatTransferProgressText(const TTransferStatus& status) {
  CString lineFormat;
  CString titleFormat;
  lineFormat.LoadString(IDS_TRANSFER_LINE);
  titleFormat.LoadString(IDS_TRANSFER_TITLE);
  CString line;
  line.Format(lineFormat.GetString(), status.m_fileName.GetString(), FormatByteSize(status.m_bytesDone).GetString(),
              FormatByteSize(status.m_bytesTotal).GetString(), status.m_remainingTime.GetString());
  CString text;
  text.Format(titleFormat.GetString(), line.GetString());
  return text;
}
