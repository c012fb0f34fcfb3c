/*
 * Writes and reads comma-separated lines as raw bytes. The writer builds a line in line_ and hands
 * it to the BufferedWriter in one Write, whether it came whole through WriteLine() or piecemeal
 * through Item() and EndLine(). The reader holds the file in memory and moves pos_ past one item
 * and its delimiter per call, so ReadNumber() and AtEnd() follow from where ReadItem() stopped.
 */
#include "common/text_file.h"

#include <charconv>
#include <utility>

#include "common/vb_convert.h"

namespace orvan {

void TextItem::AppendTo(std::string* out) const {
  switch (kind_) {
    case Kind::kText:
      out->push_back('"');
      out->append(text_);
      out->push_back('"');
      break;
    case Kind::kNumber: {
      // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room
      // and ec needs no check.
      char buf[24];
      auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), number_);
      out->append(buf, end);
      break;
    }
    case Kind::kBare:
      out->append(text_);
      break;
  }
}

void AppendTextLine(std::string* out, std::initializer_list<TextItem> items) {
  bool first = true;
  for (const TextItem& item : items) {
    if (!first) out->push_back(',');
    first = false;
    item.AppendTo(out);
  }
  out->append("\r\n");
}

void TextFileWriter::WriteLine(std::initializer_list<TextItem> items) {
  // line_ is shared with Item(), so items of a line not yet ended would be lost here.
  line_.clear();
  AppendTextLine(&line_, items);
  out_->Write(line_);
}

void TextFileWriter::Item(const TextItem& item) {
  if (!line_open_) {
    line_.clear();
    line_open_ = true;
  } else {
    line_.push_back(',');
  }
  item.AppendTo(&line_);
}

void TextFileWriter::EndLine() {
  // Without an open line, line_ still holds the last line written; clearing it makes this an empty
  // line and not a repeat.
  if (!line_open_) line_.clear();
  line_open_ = false;
  line_.append("\r\n");
  out_->Write(line_);
}

Status TextFileReader::Open(FileSystem* fs, const std::string& path) {
  std::string contents;
  Status s = fs->ReadFile(path, &contents);
  // Reset() still runs after a failed read, so no contents of an earlier file stay readable and
  // later failures name this path.
  if (!s.ok()) contents.clear();
  Reset(std::move(contents), path);
  return s;
}

void TextFileReader::Reset(std::string contents, std::string name) {
  data_ = std::move(contents);
  name_ = std::move(name);
  pos_ = 0;
}

Status TextFileReader::ReadItem(std::string_view* item) {
  *item = {};
  const size_t size = data_.size();
  size_t p = pos_;
  while (p < size && data_[p] == ' ') ++p;
  // Trailing blanks alone are no item: AtEnd() can be false before this call, which then fails and
  // moves to the end.
  if (p >= size) {
    pos_ = size;
    return Status::Corruption(name_, "input past end of file");
  }
  auto is_line_end = [](char c) { return c == '\r' || c == '\n'; };
  size_t stop;  // the delimiter (comma, line end) or the end of the data
  if (data_[p] == '"') {
    size_t b = p + 1;
    size_t q = b;
    while (q < size && data_[q] != '"' && !is_line_end(data_[q])) ++q;
    *item = std::string_view(data_).substr(b, q - b);
    stop = q < size && data_[q] == '"' ? q + 1 : q;
    // Whatever follows the closing quote up to the delimiter is dropped.
    while (stop < size && data_[stop] != ',' && !is_line_end(data_[stop])) ++stop;
  } else {
    stop = p;
    while (stop < size && data_[stop] != ',' && !is_line_end(data_[stop])) ++stop;
    size_t end = stop;
    while (end > p && data_[end - 1] == ' ') --end;
    *item = std::string_view(data_).substr(p, end - p);
  }
  // Consume the delimiter: a comma, CR LF, or a lone CR or LF.
  if (stop < size) {
    // CR LF counts as one delimiter; taken singly, the LF would yield an extra empty item.
    if (data_[stop] == '\r' && stop + 1 < size && data_[stop + 1] == '\n') {
      stop += 2;
    } else {
      stop += 1;
    }
  }
  // Data ending in "a," gives one item, since the comma belongs to "a" and nothing follows it.
  pos_ = stop;
  return Status::OK();
}

Status TextFileReader::ReadNumber(int32_t* value) {
  std::string_view item;
  Status s = ReadItem(&item);
  if (!s.ok()) return s;
  // On overflow *value keeps its old content, but the item is already consumed.
  if (vb::ValToLong(item, value) != vb::ConvertResult::kOk) {
    return Status::Corruption(name_, "number out of range");
  }
  return Status::OK();
}

bool NextTextLine(std::string_view text, size_t* pos, std::string_view* line) {
  if (*pos >= text.size()) return false;
  // A plain scan: find_first_of looks each byte up in the set with a call.
  size_t end = *pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  *line = text.substr(*pos, end - *pos);
  *pos = end;
  if (end < text.size()) {
    *pos += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
  }
  return true;
}

}  // namespace orvan
