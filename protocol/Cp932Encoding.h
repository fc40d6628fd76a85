#pragma once
// Windows code page 932 as the XML parser's encoding for "Shift-JIS".
//
// The statistics files declare "Shift-JIS" but hold code page 932: byte 0x5C
// is a backslash there, not the yen sign that the strict Shift-JIS table
// gives it, so paths and texts with backslashes must survive a round trip.
// The encoder is registered once for that name and for the other names the
// same code page goes by.

// Idempotent and thread-safe; false when the platform cannot convert CP932.
bool RegisterCp932Encoding();
