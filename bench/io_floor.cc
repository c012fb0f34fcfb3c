// io_floor: the I/O floor of a step, the time a plain program needs to read
// the step's input bytes and to write its output bytes into as many files.
// bench/run divides each step's wall time by it.
//
//   io_floor --out DIR --files N --bytes B [--repeat R] [--budget S]
//            [--tail BYTES | --whole] INPUT...
//
// An INPUT is a file, a folder (every regular file in it, in name order) or
// @LIST (one path a line). After --tail BYTES the inputs count only their
// last BYTES bytes (a step that reads one record of each file); --whole
// switches back. The outputs are N new files in DIR (made when missing),
// B bytes in all, written by one thread with plain POSIX calls and removed
// again after each timing. A missing input counts as nothing read.
//
// Prints one line: "floor_seconds S inputs F input_bytes I files N bytes B",
// S the best of up to R timings (default 3); no timing starts once the
// earlier ones took S seconds in all (default 5), as a floor that long
// varies little and writing many files again takes a while.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Input {
  std::string path;
  uint64_t tail;  // 0: the whole file
};

constexpr size_t kChunk = 1 << 20;

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "io_floor: %s\nusage: io_floor --out DIR --files N --bytes B [--repeat R] "
               "[--budget S] [--tail BYTES | --whole] INPUT...\n",
               why);
  std::exit(2);
}

uint64_t Number(const char* text) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') Usage("not a number");
  return v;
}

void AddInput(const std::string& arg, uint64_t tail, std::vector<Input>* inputs) {
  if (arg.size() > 1 && arg[0] == '@') {
    std::ifstream list(arg.substr(1));
    if (!list) Usage("cannot read an input list");
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) inputs->push_back({line, tail});
    }
    return;
  }
  std::error_code ec;
  if (fs::is_directory(arg, ec)) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(arg, ec)) {
      if (e.is_regular_file()) names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names) inputs->push_back({std::move(name), tail});
    return;
  }
  inputs->push_back({arg, tail});
}

// Reads every input as the step would; returns the bytes read.
uint64_t ReadInputs(const std::vector<Input>& inputs, std::vector<char>* buf) {
  uint64_t total = 0;
  for (const Input& in : inputs) {
    int fd = open(in.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (in.tail != 0) {
      struct stat st;
      if (fstat(fd, &st) == 0) {
        uint64_t size = static_cast<uint64_t>(st.st_size);
        uint64_t n = std::min<uint64_t>(in.tail, size);
        ssize_t got = pread(fd, buf->data(), std::min<uint64_t>(n, buf->size()), size - n);
        if (got > 0) total += static_cast<uint64_t>(got);
      }
    } else {
      for (ssize_t got; (got = read(fd, buf->data(), buf->size())) > 0;) {
        total += static_cast<uint64_t>(got);
      }
    }
    close(fd);
  }
  return total;
}

// Writes n files of bytes in all (the remainder spread over the first ones).
// Returns 0, or the errno of the first failure.
int WriteOutputs(const std::string& dir, uint64_t n, uint64_t bytes, const std::vector<char>& buf) {
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t size = bytes / n + (i < bytes % n ? 1 : 0);
    std::string path = dir + "/" + std::to_string(i) + ".dat";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    while (size > 0) {
      ssize_t put = write(fd, buf.data(), std::min<uint64_t>(size, buf.size()));
      if (put <= 0) {
        int err = put < 0 ? errno : ENOSPC;
        close(fd);
        return err;
      }
      size -= static_cast<uint64_t>(put);
    }
    if (close(fd) != 0) return errno;
  }
  return 0;
}

void RemoveOutputs(const std::string& dir, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) unlink((dir + "/" + std::to_string(i) + ".dat").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  uint64_t files = 0, bytes = 0, repeat = 3, tail = 0, budget = 5;
  bool have_files = false, have_bytes = false;
  std::vector<Input> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage("an option lacks its value");
      return argv[++i];
    };
    if (arg == "--out") {
      out = value();
    } else if (arg == "--files") {
      files = Number(value());
      have_files = true;
    } else if (arg == "--bytes") {
      bytes = Number(value());
      have_bytes = true;
    } else if (arg == "--repeat") {
      repeat = std::max<uint64_t>(1, Number(value()));
    } else if (arg == "--budget") {
      budget = Number(value());
    } else if (arg == "--tail") {
      tail = Number(value());
    } else if (arg == "--whole") {
      tail = 0;
    } else if (arg.rfind("--", 0) == 0) {
      Usage("unknown option");
    } else {
      AddInput(arg, tail, &inputs);
    }
  }
  if (out.empty() || !have_files || !have_bytes) Usage("--out, --files and --bytes are needed");
  if (files == 0 && bytes != 0) Usage("bytes without files");
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out, ec)) Usage("cannot make the output folder");

  std::vector<char> buf(kChunk, 'x');
  double best = 0, spent = 0;
  uint64_t read_bytes = 0;
  for (uint64_t r = 0; r < repeat && (r == 0 || spent < static_cast<double>(budget)); ++r) {
    sync();  // as the steps: no timing pays the write-back of the one before
    auto start = std::chrono::steady_clock::now();
    read_bytes = ReadInputs(inputs, &buf);
    int err = WriteOutputs(out, files, bytes, buf);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RemoveOutputs(out, files);
    if (err != 0) {
      std::fprintf(stderr, "io_floor: cannot write into %s: %s\n", out.c_str(), std::strerror(err));
      return 1;
    }
    if (r == 0 || seconds < best) best = seconds;
    spent += seconds;
  }
  std::printf("floor_seconds %.3f inputs %zu input_bytes %llu files %llu bytes %llu\n", best,
              inputs.size(), static_cast<unsigned long long>(read_bytes),
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes));
  return 0;
}
