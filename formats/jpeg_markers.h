// (formats/jpeg_markers.h)
// The JPEG marker codes and their kinds, one table for the walk, the
// comment parts and the metadata strip.
#ifndef PIXVET_FORMATS_JPEG_MARKERS_H_
#define PIXVET_FORMATS_JPEG_MARKERS_H_

#include "platform/platform.h"

namespace jpeg {

// Marker codes after their 0xFF (T.81, table B.1).
const Int MarkerPrefix = 0xFF;
const Int Tem = 0x01;
const Int Dht = 0xC4;
const Int Jpg = 0xC8;
const Int Dac = 0xCC;
const Int Rst0 = 0xD0;
const Int Rst7 = 0xD7;
const Int Soi = 0xD8;
const Int Eoi = 0xD9;
const Int Sos = 0xDA;
const Int Dqt = 0xDB;
const Int Dnl = 0xDC;
const Int Dri = 0xDD;
const Int Dhp = 0xDE;
const Int Exp = 0xDF;
const Int App0 = 0xE0;
const Int App1 = 0xE1;
const Int App2 = 0xE2;
const Int App14 = 0xEE;
const Int App15 = 0xEF;
const Int Jpg0 = 0xF0;
const Int Jpg13 = 0xFD;
const Int Com = 0xFE;

// APP1 identifiers, their terminating zero bytes included: Exif 2.3
// (4.5.4), and the XMP storage rules for JPEG: the main packet and its
// extension.
const char ExifIdentifier[] = "Exif\0";  // and the array's own zero
const Int ExifIdentifierBytes = 6;
const char XmpIdentifier[] = "http://ns.adobe.com/xap/1.0/";
const Int XmpIdentifierBytes = 29;
const char XmpExtensionIdentifier[] = "http://ns.adobe.com/xmp/extension/";
const Int XmpExtensionIdentifierBytes = 35;

// SOF0 to SOF15 but DHT, JPG and DAC (T.81 B.1.1.3).
inline bool is_frame_marker(Int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != Dht && marker != Jpg && marker != Dac;
}

// Whether the byte after a 0xFF inside scan data ends the scan: anything
// but a stuffed zero and RSTn (T.81 B.1.1.5, F.1.2.3).
inline bool ends_scan(Int code) { return code != 0x00 && (code < Rst0 || code > Rst7); }

// The segments with a length that the walk passes over whole: JPG, DAC,
// DNL, DHP, EXP, APP1-APP15, JPG0, JPG13.
inline bool is_passed_over(Int marker) {
  return marker == Jpg || marker == Dac || marker == Dnl || marker == Dhp || marker == Exp ||
         (marker > App0 && marker <= App15) || marker == Jpg0 || marker == Jpg13;
}

// APP0 to APP15, the application segments (T.81 B.2.4.6).
inline bool is_application(Int marker) { return marker >= App0 && marker <= App15; }

// The markers no length follows (T.81 B.1.1.3): TEM, RSTn, SOI, EOI; and a
// 0x00, which only scan data may hold.
inline bool stands_alone(Int marker) {
  return marker == 0x00 || marker == Tem || (marker >= Rst0 && marker <= Eoi);
}

}  // namespace jpeg

#endif  // PIXVET_FORMATS_JPEG_MARKERS_H_
