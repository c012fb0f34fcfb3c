// CP932 codec: see cp932.h.
//
// iconv descriptors are not thread-safe and cost far more to open than to
// use, so each thread opens its pair once and keeps it. ASCII, the bulk of
// every record, is copied without calling iconv (CP932 maps 0x00-0x7F to
// themselves). iconv stops at each undecodable or unencodable sequence; we
// write the replacement, step over it and go on.
#include "common/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace orvan {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD

class Descriptor {
 public:
  Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Descriptor() {
    if (ok()) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

Descriptor& Decoder() {
  thread_local Descriptor d("UTF-8", "CP932");
  return d;
}

Descriptor& Encoder() {
  thread_local Descriptor d("CP932", "UTF-8");
  return d;
}

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t avail) {
  const unsigned char c = p[0];
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (avail < n) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Runs iconv over [*in, in_end) into out (grown as needed), stopping at the
// end or at the first sequence iconv refuses. Returns false on a refusal,
// with *in at the refused sequence.
bool Convert(Descriptor& cd, const char** in, const char* in_end, std::string* out, size_t growth) {
  while (*in < in_end) {
    size_t used = out->size();
    size_t room = static_cast<size_t>(in_end - *in) * growth + 16;
    out->resize(used + room);
    char* src = const_cast<char*>(*in);
    size_t src_left = static_cast<size_t>(in_end - *in);
    char* dst = out->data() + used;
    size_t dst_left = room;
    size_t rc = iconv(cd.get(), &src, &src_left, &dst, &dst_left);
    int err = errno;
    *in = src;
    out->resize(static_cast<size_t>(dst - out->data()));
    if (rc != static_cast<size_t>(-1)) return true;
    if (err != E2BIG) {
      cd.Reset();
      return false;
    }
  }
  return true;
}

// The tag characters U+E0000..U+E007F: glibc's iconv drops them without a
// word, so they are refused before iconv sees them, like any character with
// no CP932 form.
bool IsTagCharacter(const char* p, size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return n == 4 && u[0] == 0xF3 && u[1] == 0xA0 && (u[2] == 0x80 || u[2] == 0x81);
}

}  // namespace

void AppendCp932ToUtf8(std::string_view cp932, std::string* out) {
  const char* p = cp932.data();
  const char* end = p + cp932.size();
  while (p < end) {
    // ASCII runs go straight through.
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    out->append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    // Up to the next byte that cannot be a trail byte (below 0x40), so
    // ASCII after the run takes the fast path again.
    const char* stop = p;
    while (stop < end && static_cast<unsigned char>(*stop) >= 0x40) ++stop;
    Descriptor& cd = Decoder();
    if (!cd.ok()) {
      for (; p < stop; ++p) {
        if (static_cast<unsigned char>(*p) < 0x80) {
          out->push_back(*p);
        } else {
          out->append(kReplacementUtf8);
        }
      }
      continue;
    }
    while (p < stop) {
      // One CP932 byte gives at most 3 UTF-8 bytes.
      if (!Convert(cd, &p, stop, out, 3)) {
        out->append(kReplacementUtf8);
        ++p;
      }
    }
  }
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size());
  AppendCp932ToUtf8(cp932, &out);
  return out;
}

void AppendUtf8ToCp932(std::string_view utf8, std::string* out) {
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  Descriptor& cd = Encoder();
  while (p < end) {
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    out->append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    if (!cd.ok()) {
      size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                    static_cast<size_t>(end - p));
      out->push_back('?');
      p += n == 0 ? 1 : n;
      continue;
    }
    // Hand iconv only whole, well-formed characters, so that every refusal
    // is an unmappable character of known length.
    const char* stop = p;
    size_t n = 0;
    while (stop < end &&
           (n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(stop),
                                   static_cast<size_t>(end - stop))) > 1 &&
           !IsTagCharacter(stop, n)) {
      stop += n;
    }
    while (p < stop) {
      // Two bytes of UTF-8 give at most two of CP932.
      if (!Convert(cd, &p, stop, out, 2)) {
        out->push_back('?');
        p += Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                static_cast<size_t>(stop - p));
      }
    }
    if (p < end && n == 0) {  // invalid UTF-8 byte
      out->push_back('?');
      ++p;
    } else if (p < end && n > 1) {  // a tag character
      out->push_back('?');
      p += n;
    }
  }
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendUtf8ToCp932(utf8, &out);
  return out;
}

}  // namespace orvan
