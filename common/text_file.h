// Comma-separated text files: the text files that the steps write and read.
//
// Format (Shift-JIS bytes, never decoded here):
// - One write is one line: its items in order, separated by a single comma
//   with no blanks, then CR LF. A text item stands inside double quotes, its
//   bytes exactly as they are (blank padding kept, nothing escaped). A whole
//   number is bare decimal digits, '-' first when negative, no blanks and no
//   leading zeros.
// - Reading goes item by item; a line end (CR LF, or a lone CR or LF) ends an
//   item just as a comma does, so a reader wanting N items reads across
//   lines. Blanks before an item are skipped. A quoted item is the bytes
//   between its quotes (a comma between them belongs to the text); bytes
//   after the closing quote up to the next comma or line end are dropped; a
//   quote that is never closed ends at the line end. An unquoted item runs up
//   to the next comma or line end, trailing blanks dropped. Reading when no
//   byte is left fails: "input past end of file".
#ifndef ORVAN_COMMON_TEXT_FILE_H_
#define ORVAN_COMMON_TEXT_FILE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/buffered_writer.h"
#include "common/file_system.h"
#include "common/status.h"

namespace orvan {

// One item of a line: a text (written quoted) or a whole number (bare). The
// constructors are implicit so a line reads like VB's Write #:
//   writer.WriteLine({pedigree_number, count});
class TextItem {
 public:
  TextItem(std::string_view text) : kind_(Kind::kText), text_(text) {}
  TextItem(const char* text) : kind_(Kind::kText), text_(text) {}
  TextItem(const std::string& text) : kind_(Kind::kText), text_(text) {}
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      TextItem(T n)
      : kind_(Kind::kNumber), number_(static_cast<int64_t>(n)) {}
  // A number already formatted by the caller (e.g. a single-precision
  // value), written bare as it stands.
  static TextItem Bare(std::string_view formatted_number) {
    TextItem item(formatted_number);
    item.kind_ = Kind::kBare;
    return item;
  }

  // Appends the item's bytes (quotes included) to *out.
  void AppendTo(std::string* out) const;

 private:
  enum class Kind { kText, kNumber, kBare };
  Kind kind_;
  std::string_view text_;
  int64_t number_ = 0;
};

// Appends one line of items (commas between, CR LF at the end) to *out.
void AppendTextLine(std::string* out, std::initializer_list<TextItem> items);

// Writes lines into a BufferedWriter (not owned). Write failures are kept by
// the BufferedWriter and reported by its Close().
class TextFileWriter {
 public:
  explicit TextFileWriter(BufferedWriter* out) : out_(out) {}

  // One write: one whole line.
  void WriteLine(std::initializer_list<TextItem> items);

  // A line of any number of items, item by item: Item()... then EndLine().
  // Finish such a line before the next WriteLine().
  void Item(const TextItem& item);
  void EndLine();

  BufferedWriter* out() const { return out_; }

 private:
  BufferedWriter* out_;
  std::string line_;
  bool line_open_ = false;  // an item of the current line was given
};

// Reads items from a whole file held in memory.
class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Reads the whole file at path. A missing file gives the file system's
  // NotFound status (the caller's rules say what then happens) and leaves the
  // reader empty and at its end.
  Status Open(FileSystem* fs, const std::string& path);
  // Reads from bytes already in hand; name is used in failure statuses.
  void Reset(std::string contents, std::string name);

  // VB EOF: no byte is left to read.
  bool AtEnd() const { return pos_ >= data_.size(); }

  // The next item's text (quotes removed). The view lives as long as the
  // reader's contents. Past the end: Corruption "input past end of file",
  // naming the file; *item is then empty.
  Status ReadItem(std::string_view* item);
  // The next item as a whole number: vb::Val rounded half to even. A value
  // outside the 32-bit range fails (Corruption) after the item is consumed.
  Status ReadNumber(int32_t* value);

  const std::string& name() const { return name_; }
  // Byte position of the next read.
  size_t position() const { return pos_; }

 private:
  std::string data_;
  std::string name_;
  size_t pos_ = 0;
};

// Reads a text line by line: a line ends at CR LF, or at a lone CR or LF;
// a last line without a line end counts too. Sets *line to the line at
// *pos without its end and moves *pos past the end; false when no byte is
// left at *pos.
bool NextTextLine(std::string_view text, size_t* pos, std::string_view* line);

}  // namespace orvan

#endif  // ORVAN_COMMON_TEXT_FILE_H_
