// mem_warm: touches SIZE MiB of fresh memory and gives it back, so that the
// next program finds memory the machine has at hand.
//
//   mem_warm MIB
//
// On a virtual machine that hands freed memory back to its host, the first
// touch of such memory costs the host's work as well (about a millisecond a
// MiB here), while memory freed a moment ago is cheap to take again. bench/run
// runs this before each step and each floor, so that neither pays for memory
// the other one happened not to leave behind.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mem_warm MIB\n");
    return 2;
  }
  const size_t bytes = std::strtoull(argv[1], nullptr, 10) << 20;
  if (bytes == 0) return 0;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    std::perror("mem_warm");
    return 1;
  }
  const long page = sysconf(_SC_PAGESIZE);
  volatile char* c = static_cast<char*>(p);
  for (size_t at = 0; at < bytes; at += static_cast<size_t>(page)) c[at] = 1;
  munmap(p, bytes);
  return 0;
}
