// CP932 (Windows Shift-JIS) text codec, through iconv.
//
// Record texts stay CP932 bytes everywhere; they are decoded only to be
// shown. The program's own Japanese literals are kept in the source as UTF-8
// and encoded to CP932 when they are written to a file. Neither direction
// fails or throws: undecodable bytes are shown as U+FFFD, and characters
// with no CP932 form are written as '?'. Safe to call from any thread; the
// conversion state is kept per thread.
#ifndef ORVAN_COMMON_CP932_H_
#define ORVAN_COMMON_CP932_H_

#include <string>
#include <string_view>

namespace orvan {

// CP932 bytes to UTF-8. Each byte that does not begin a valid character
// (including a lead byte cut off at the end) becomes one U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);
// Appends to *out instead (no allocation once *out has room).
void AppendCp932ToUtf8(std::string_view cp932, std::string* out);

// UTF-8 to CP932. A character without a CP932 form, and each byte of
// invalid UTF-8, becomes '?'.
std::string Utf8ToCp932(std::string_view utf8);
void AppendUtf8ToCp932(std::string_view utf8, std::string* out);

}  // namespace orvan

#endif  // ORVAN_COMMON_CP932_H_
