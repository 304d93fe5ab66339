// cold-depth ROOT DEPTH...: what the disk gives to many requests at once. Lists ROOT's folders once
// (warm) to learn them, then, for each DEPTH in turn and after dropping the page cache each time:
//   list  - opens and reads (getdents64) every folder, DEPTH threads taking the next folder;
//   stat  - reads the size and time (statx) of every 10th file by path, DEPTH requests in flight
//           through one io_uring, and again with DEPTH threads;
//   list+stat - both, folder by folder, as a walk must: DEPTH threads each open the next folder,
//           list it and read its matching files' facts through its handle.
// Prints the milliseconds of each. Must run as root (it writes /proc/sys/vm/drop_caches).
// Built by bench/cold.sh: g++ -O2 -std=c++20 bench/cold-depth.cpp -luring -pthread.
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
std::vector<std::string> g_dirs;
std::vector<std::string> g_files;

void Learn(const std::string& path) {
  g_dirs.push_back(path);
  DIR* d = opendir(path.c_str());
  if (!d) return;
  std::vector<std::string> subs;
  std::size_t n = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (e->d_type == DT_DIR) subs.push_back(path + "/" + name);
    else if (e->d_type == DT_REG && n++ % 10 == 0) g_files.push_back(path + "/" + name);
  }
  closedir(d);
  for (const auto& s : subs) Learn(s);
}

void DropCaches() {
  sync();
  const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY);
  if (fd < 0 || write(fd, "3", 1) != 1) {
    std::perror("drop_caches");
    std::exit(1);
  }
  close(fd);
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double List(unsigned depth) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> entries{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < depth; ++t)
    threads.emplace_back([&] {
      static thread_local char buf[32 * 1024];
      for (std::size_t i; (i = next.fetch_add(1)) < g_dirs.size();) {
        const int fd = open(g_dirs[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        long n;
        while ((n = getdents64(fd, buf, sizeof buf)) > 0) entries += static_cast<std::size_t>(n);
        close(fd);
      }
    });
  for (auto& t : threads) t.join();
  return Ms(start);
}

// Our whole job with every folder known up front: each thread opens the next folder, lists it and
// reads the size and time of its matching files (every 10th) through the folder's handle. No walk
// doing this work can be faster at this depth: it is the floor for the read-ahead.
double ListAndStat(unsigned depth) {
  std::atomic<std::size_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < depth; ++t)
    threads.emplace_back([&] {
      static thread_local char buf[32 * 1024];
      struct stat st;
      for (std::size_t i; (i = next.fetch_add(1)) < g_dirs.size();) {
        const int fd = open(g_dirs[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        std::vector<std::string> names;
        std::size_t n = 0;
        long got;
        while ((got = getdents64(fd, buf, sizeof buf)) > 0) {
          for (long at = 0; at < got;) {
            auto* e = reinterpret_cast<dirent64*>(buf + at);
            at += e->d_reclen;
            if (e->d_type == DT_REG && n++ % 10 == 0) names.emplace_back(e->d_name);
          }
        }
        for (const auto& name : names) (void)fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        close(fd);
      }
    });
  for (auto& t : threads) t.join();
  return Ms(start);
}

double StatThreads(unsigned depth) {
  std::atomic<std::size_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < depth; ++t)
    threads.emplace_back([&] {
      struct stat st;
      for (std::size_t i; (i = next.fetch_add(1)) < g_files.size();)
        (void)fstatat(AT_FDCWD, g_files[i].c_str(), &st, AT_SYMLINK_NOFOLLOW);
    });
  for (auto& t : threads) t.join();
  return Ms(start);
}

double Stat(unsigned depth) {
  io_uring ring;
  if (io_uring_queue_init(depth < 2 ? 2 : depth, &ring, 0) != 0) {
    std::fprintf(stderr, "io_uring not available\n");
    std::exit(1);
  }
  std::vector<struct statx> out(depth);
  const auto start = std::chrono::steady_clock::now();
  std::size_t next = 0, inFlight = 0;
  std::vector<unsigned> free;
  for (unsigned s = 0; s < depth; ++s) free.push_back(s);
  while (next < g_files.size() || inFlight > 0) {
    while (next < g_files.size() && !free.empty()) {
      const unsigned slot = free.back();
      free.pop_back();
      io_uring_sqe* sqe = io_uring_get_sqe(&ring);
      io_uring_prep_statx(sqe, AT_FDCWD, g_files[next++].c_str(), AT_SYMLINK_NOFOLLOW,
                          STATX_SIZE | STATX_MTIME, &out[slot]);
      sqe->user_data = slot;
      ++inFlight;
    }
    io_uring_submit(&ring);
    io_uring_cqe* cqe;
    if (io_uring_wait_cqe(&ring, &cqe) != 0) break;
    free.push_back(static_cast<unsigned>(cqe->user_data));
    io_uring_cqe_seen(&ring, cqe);
    --inFlight;
  }
  const double ms = Ms(start);
  io_uring_queue_exit(&ring);
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cold-depth ROOT DEPTH...\n");
    return 2;
  }
  Learn(argv[1]);
  std::printf("%zu folders, %zu files to stat\n", g_dirs.size(), g_files.size());
  for (int i = 2; i < argc; ++i) {
    const unsigned depth = static_cast<unsigned>(std::atoi(argv[i]));
    DropCaches();
    const double list = List(depth);
    DropCaches();
    const double stat = Stat(depth);
    DropCaches();
    const double statThreads = StatThreads(depth);
    DropCaches();
    const double both = ListAndStat(depth);
    std::printf(
        "depth %2u: list %8.1f ms   stat (io_uring) %8.1f ms   stat (threads) %8.1f ms   "
        "list+stat %8.1f ms\n",
        depth, list, stat, statThreads, both);
    std::fflush(stdout);
  }
}
