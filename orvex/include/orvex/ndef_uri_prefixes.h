/* The URI identifier codes of an NDEF URI record: the payload's first byte names a prefix that
 * stands before the rest of the payload, so a record keeps "https://www." as the one byte 0x02.
 * read_ndef_record writes the prefix back out; a writer gives the code of the longest prefix its URI
 * starts with (0x00: none) and the rest of the URI after it.
 *
 *   ORVEX_NDEF_URI_PREFIXES(X)   X(code, prefix) for every code, 0x00 to 0x23, in code order. */
#ifndef ORVEX_NDEF_URI_PREFIXES_H
#define ORVEX_NDEF_URI_PREFIXES_H

#define ORVEX_NDEF_URI_PREFIXES(X) \
  X(0x00, "") \
  X(0x01, "http://www.") \
  X(0x02, "https://www.") \
  X(0x03, "http://") \
  X(0x04, "https://") \
  X(0x05, "tel:") \
  X(0x06, "mailto:") \
  X(0x07, "ftp://anonymous:anonymous@") \
  X(0x08, "ftp://ftp.") \
  X(0x09, "ftps://") \
  X(0x0A, "sftp://") \
  X(0x0B, "smb://") \
  X(0x0C, "nfs://") \
  X(0x0D, "ftp://") \
  X(0x0E, "dav://") \
  X(0x0F, "news:") \
  X(0x10, "telnet://") \
  X(0x11, "imap:") \
  X(0x12, "rtsp://") \
  X(0x13, "urn:") \
  X(0x14, "pop:") \
  X(0x15, "sip:") \
  X(0x16, "sips:") \
  X(0x17, "tftp:") \
  X(0x18, "btspp://") \
  X(0x19, "btl2cap://") \
  X(0x1A, "btgoep://") \
  X(0x1B, "tcpobex://") \
  X(0x1C, "irdaobex://") \
  X(0x1D, "file://") \
  X(0x1E, "urn:epc:id:") \
  X(0x1F, "urn:epc:tag:") \
  X(0x20, "urn:epc:pat:") \
  X(0x21, "urn:epc:raw:") \
  X(0x22, "urn:epc:") \
  X(0x23, "urn:nfc:")

#endif
