// The log on a disk that fills up: a small tmpfs the test mounts itself (root
// only; skipped where mounting is not allowed).
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "service/log_file.h"
#include "tests/support/manual_clock.h"
#include "tests/support/skip.h"

namespace fs = std::filesystem;

namespace {

// Mounts the tmpfs on a fresh temporary folder and takes both away on destruction. A refused mount
// is no error here: Mounted() stays false and the test skips itself.
class TSmallDisk {
 public:
  explicit TSmallDisk(const std::string& size) {
    std::string pattern = (fs::temp_directory_path() / "disco_lleno.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in the buffer, so pattern has to be writable and
    // dir_ is set only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    // MNT_DETACH lets the unmount go through even with a file still open there. It comes before
    // remove_all, which cannot delete a mount point.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    fs::remove_all(dir_, ec);
  }
  bool Mounted() const { return mounted_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LogDiskFull, RecordsStayWholeAndTheLossIsReportedOnce) {
  TSmallDisk disk("64k");
  if (!disk.Mounted()) TAVENOR_SKIP("mounting a tmpfs is not allowed here");
  // Sixteen pages: fifteen for the filler, one (8 records and a bit) for the log.
  std::ofstream(disk.Path("relleno"), std::ios::binary) << std::string(15 * 4096, 'r');
  TManualClock clock;
  // Declared after disk, so the log is destroyed before the unmount.
  TLogFile log(disk.Path(""), "Quenvar", clock);
  // One page is 4096 bytes: 8 * 500 = 4000 fit and the 96 left are too few for registro 9. Records
  // 9 to 20 are lost, the 12 of the notice below.
  for (int i = 1; i <= 20; ++i) log.Escribir(2, "Sistema", "-", "registro " + std::to_string(i));
  const std::string full = ReadFile(log.Fichero());
  EXPECT_EQ(full.size(), 8 * kLogRecordSize);  // the ninth did not fit and was taken back

  fs::remove(disk.Path("relleno"));
  log.Escribir(2, "Sistema", "-", "registro 21");
  log.Escribir(2, "Sistema", "-", "registro 22");
  const std::string content = ReadFile(log.Fichero());
  ASSERT_EQ(content.size() % kLogRecordSize, 0u);
  // 8 old records, the notice, registro 21 and registro 22; a second notice would make 12.
  ASSERT_EQ(content.size(), 11 * kLogRecordSize);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(content.substr(i * kLogRecordSize, kLogRecordSize),
              BuildLogRecord(clock.Now(), 2, "Sistema", "-", "registro " + std::to_string(i + 1)));
  EXPECT_EQ(content.substr(8 * kLogRecordSize, kLogRecordSize),
            BuildLogRecord(clock.Now(), 0, "Sistema", "-", "No se han podido escribir 12 registros del log"));
  EXPECT_EQ(content.substr(9 * kLogRecordSize, kLogRecordSize),
            BuildLogRecord(clock.Now(), 2, "Sistema", "-", "registro 21"));
  EXPECT_EQ(content.substr(10 * kLogRecordSize), BuildLogRecord(clock.Now(), 2, "Sistema", "-", "registro 22"));
}

}  // namespace
