// The NTFS devices on a volume made by mkntfs and filled through the ntfs-3g mount
// (tests/fixtures/make-ntfs-image.sh): the enumeration's records, the file facts by reference and
// a torn record, each through libntfs-3g's mapping of the table and through the raw reading that
// Windows uses (the boot sector and $MFT's runs parsed by our own code).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>

#include "platform/common/TableJournal.h"
#include "platform/posix/NtfsDevice.h"
#include "platform/LocalTime.h"
#include "platform/SystemError.h"
#include "platform/VolumeJournal.h"
#include "tests/ntfs/Harness.h"
#include "tests/support/WaitUntil.h"

namespace ntfs_test {
namespace {

// The NTFS devices on a real volume made by mkntfs and filled through the ntfs-3g mount.
// One image for the whole suite: making and mounting it takes a few seconds.
class NtfsImage : public MountedImageSuite<NtfsImage> {};

// The devices under test: the one over libntfs-3g, and the raw reading of the table from the
// volume's first bytes alone, as Windows reads it, here through a descriptor.
std::unique_ptr<platform::IVolumeJournal> OpenRaw(const std::string& source, std::uint32_t& error) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = static_cast<std::uint32_t>(errno);
    return nullptr;
  }
  return platform::ntfs::OpenRawTable(platform::ntfs::DeviceOnDescriptor(fd), error);
}

class NtfsDeviceOn : public NtfsImage, public ::testing::WithParamInterface<std::string> {
 protected:
  std::unique_ptr<platform::IVolumeJournal> Open(const std::string& source, std::uint32_t& error) {
    return GetParam() == "raw" ? OpenRaw(source, error)
                               : platform::OpenNtfsVolumeJournal(source, error);
  }
};

// The device on its own: the table's names, requests of any size, the end of the table.
TEST_P(NtfsDeviceOn, EnumeratesEveryLongNameOnce) {
  std::uint32_t error = 0;
  auto device = Open(image, error);
  ASSERT_TRUE(device) << platform::ToUtf8(platform::SystemMessage(error));
  platform::UsnJournalData journal;
  EXPECT_EQ(device->QueryJournal(journal), 0u);
  std::uint64_t root = 0;
  ASSERT_EQ(device->QueryRootReference(root), 0u);
  EXPECT_EQ(root & 0xFFFFFFFFFFFFull, 5u);

  // Every record of the table as (reference, parent, attributes, name), for a buffer size.
  auto walk = [&](std::size_t size) {
    std::vector<std::string> out;
    std::vector<std::uint8_t> buffer(size);
    platform::MftEnumData in;
    int requests = 0;
    while (true) {
      std::size_t returned = 0;
      const std::uint32_t e = device->EnumerateUsnData(in, buffer.data(), buffer.size(), returned);
      if (e != 0) {
        EXPECT_EQ(e, platform::kErrorHandleEof);
        break;
      }
      EXPECT_LE(returned, size);
      EXPECT_GT(returned, 8u) << "a request never succeeds without a record";
      for (std::size_t at = 8; at < returned;) {
        std::uint32_t length;
        std::uint64_t ref, parent;
        std::uint32_t attributes;
        std::uint16_t nameLength, nameOffset;
        std::memcpy(&length, &buffer[at], 4);
        std::memcpy(&ref, &buffer[at + 8], 8);
        std::memcpy(&parent, &buffer[at + 16], 8);
        std::memcpy(&attributes, &buffer[at + 52], 4);
        std::memcpy(&nameLength, &buffer[at + 56], 2);
        std::memcpy(&nameOffset, &buffer[at + 58], 2);
        EXPECT_EQ(length % 8, 0u);
        EXPECT_LE(nameOffset + nameLength, length);
        std::u16string name(nameLength / 2, u'\0');
        std::memcpy(name.data(), &buffer[at + nameOffset], nameLength);
        std::ostringstream line;
        line << std::hex << ref << ' ' << parent << ' ' << (attributes & 0x10) << ' ';
        for (char16_t c : name) line << (c < 128 ? static_cast<char>(c) : '?');
        out.push_back(line.str());
        at += length;
      }
      std::memcpy(&in.StartFileReferenceNumber, buffer.data(), 8);
      ++requests;
    }
    return std::make_pair(out, requests);
  };
  const auto [full, fullRequests] = walk(platform::kEnumBufferSize);
  const auto [small, smallRequests] = walk(1024);
  EXPECT_GT(fullRequests, 1) << "the fixture needs more than one request";
  EXPECT_GT(smallRequests, fullRequests);
  EXPECT_EQ(full, small) << "the size of the requests changes nothing";

  std::map<std::string, int> names;
  for (const auto& line : full) names[line.substr(line.rfind(' ') + 1)]++;
  for (const char* system : {"$MFT", "$MFTMirr", "$LogFile", "$Volume", "$AttrDef", "$Bitmap",
                             "$Boot", "$BadClus", "$Secure", "$UpCase", "$Extend", "$Quota",
                             "$ObjId", "$Reparse"})
    EXPECT_EQ(names.count(system), 0u) << system;
  EXPECT_EQ(names["."], 1) << "the root, once";
  EXPECT_EQ(names["a.png"], 1);
  EXPECT_EQ(names["a-link.png"], 1);
  EXPECT_EQ(names["another.gif"], 1);
  EXPECT_EQ(names["Photo.JPG"], 1);
  EXPECT_EQ(names["photo.jpg"], 1);
  // The three names of the hard link carry one reference.
  std::set<std::string> linkRefs;
  for (const auto& line : full)
    for (const char* n : {" a.png", " a-link.png", " another.gif"})
      if (line.size() > std::strlen(n) && line.compare(line.size() - std::strlen(n), std::string::npos, n) == 0)
        linkRefs.insert(line.substr(0, line.find(' ')));
  EXPECT_EQ(linkRefs.size(), 1u);
  // A file whose names spill into extension records: all 13 names, one reference.
  std::set<std::string> spillRefs;
  int spilled = 0;
  for (const auto& line : full)
    if (line.find(std::string(180, 'n')) != std::string::npos || line.find(" base.bmp") != std::string::npos) {
      ++spilled;
      spillRefs.insert(line.substr(0, line.find(' ')));
    }
  EXPECT_EQ(spilled, 13);
  EXPECT_EQ(spillRefs.size(), 1u);
  // The root's record names itself as its parent and is a directory.
  std::ostringstream rootLine;
  rootLine << std::hex << root << ' ' << root << ' ' << 0x10 << " .";
  EXPECT_NE(std::find(full.begin(), full.end(), rootLine.str()), full.end());
}

// Sizes and times come from the volume by reference number: the same as the mount shows, to the
// nanosecond, and a reference whose record was reused, or that names no regular file, is refused.
TEST_P(NtfsDeviceOn, ReadsFileFactsByReference) {
  std::uint32_t error = 0;
  auto device = Open(image, error);
  ASSERT_TRUE(device) << error;
  // Every name of the table with its reference, from the enumeration.
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> byName;  // name -> reference, parent
  std::vector<std::uint8_t> buffer(platform::kEnumBufferSize);
  platform::MftEnumData in;
  for (;;) {
    std::size_t returned = 0;
    if (device->EnumerateUsnData(in, buffer.data(), buffer.size(), returned) != 0) break;
    for (std::size_t at = 8; at < returned;) {
      const std::uint8_t* r = buffer.data() + at;
      std::uint32_t length;
      std::uint16_t nameLength, nameOffset;
      std::uint64_t reference, parent;
      std::memcpy(&length, r + platform::usn::kRecordLength, 4);
      std::memcpy(&nameLength, r + platform::usn::kFileNameLength, 2);
      std::memcpy(&nameOffset, r + platform::usn::kFileNameOffset, 2);
      std::memcpy(&reference, r + platform::usn::kFileReferenceNumber, 8);
      std::memcpy(&parent, r + platform::usn::kParentFileReferenceNumber, 8);
      std::string name;
      for (std::size_t i = 0; i < nameLength / 2u; ++i) name.push_back(static_cast<char>(r[nameOffset + 2 * i]));
      byName[name] = {reference, parent};
      at += length;
    }
    std::memcpy(&in.StartFileReferenceNumber, buffer.data(), 8);
  }
  struct Case {
    const char* name;     // unique ASCII names of the fixture
    const char* onMount;  // its path below the mount
    bool regular;
    // A link or pipe in the driver's own form (an Interix system file): Windows, and so the raw
    // reading, shows it as the regular system file it is on the volume.
    bool interix = false;
  };
  for (const Case& c : {Case{"movie.mkv", "Video/movie.mkv", true},
                        Case{"budget.xlsx", "Docs/Work/budget.xlsx", true},
                        Case{"clip.mp4", "Recreated/clip.mp4", true},
                        Case{"pipe.mp3", "Links/pipe.mp3", false, true},
                        Case{"sym.jpg", "Links/sym.jpg", false, true},
                        Case{"movie.avi", "Links/movie.avi", false, true},
                        Case{"2024", "Docs/Work/2024", false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(byName.count(c.name), 1u);
    platform::FileFacts facts;
    const std::uint32_t result = device->QueryFileFacts(byName[c.name].first, facts);
    if (c.interix && GetParam() == "raw") {
      EXPECT_EQ(result, 0u);
      continue;
    }
    if (!c.regular) {
      EXPECT_EQ(result, platform::kErrorNotARegularFile);
      continue;
    }
    ASSERT_EQ(result, 0u);
    const Output st = Shell("stat -c '%s %Y %y' " + Quote(mount + "/" + c.onMount));
    ASSERT_EQ(st.status, 0) << st.text;
    std::istringstream fields(st.text);
    std::int64_t size = 0, seconds = 0;
    std::string day, time;
    fields >> size >> seconds >> day >> time;
    EXPECT_EQ(facts.size, size);
    EXPECT_EQ(facts.modifiedSeconds, seconds);
    const std::string fraction = time.substr(time.find('.') + 1);
    EXPECT_EQ(facts.modifiedNanoseconds, std::stol(fraction));
  }
  // The same record under an older sequence number: a file deleted since.
  const std::uint64_t clip = byName["clip.mp4"].first;
  platform::FileFacts facts;
  EXPECT_EQ(device->QueryFileFacts(clip - (std::uint64_t{1} << 48), facts), platform::kErrorNotARegularFile);
  EXPECT_EQ(Sha256(image), imageHash) << "reading by reference changed the image";
}

// A torn record (its update sequence does not match) is skipped; the rest of the table is read.
TEST_P(NtfsDeviceOn, SkipsATornRecord) {
  const std::string copy = (dir->root / "torn.img").string();
  ASSERT_EQ(Shell("cp " + Quote(image) + " " + Quote(copy)).status, 0);
  // The file record that holds the name "plage.jpg": a 1 KiB-aligned block starting with FILE.
  // (The driver's log file may hold older copies of it; they are damaged alike, which changes
  // nothing for the table.)
  std::string bytes;
  {
    std::ifstream in(copy, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::u16string wanted = u"plage.jpg";
  const std::string needle(reinterpret_cast<const char*>(wanted.data()), 2 * wanted.size());
  std::set<std::size_t> records;
  for (std::size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
    const std::size_t start = at / 1024 * 1024;
    // Not its folder's record, whose small index holds the name too.
    const bool directory = (static_cast<unsigned char>(bytes[start + 22]) & 0x02) != 0;
    if (bytes.compare(start, 4, "FILE") == 0 && !directory) records.insert(start);
  }
  ASSERT_FALSE(records.empty());
  {
    std::fstream out(copy, std::ios::binary | std::ios::in | std::ios::out);
    for (std::size_t record : records) {
      out.seekp(static_cast<std::streamoff>(record + 510));
      out.put(static_cast<char>(bytes[record + 510] ^ 0x5A));
    }
  }

  auto names = [this](const std::string& source) {
    std::multiset<std::string> out;
    std::uint32_t error = 0;
    auto device = Open(source, error);
    EXPECT_TRUE(device);
    if (!device) return out;
    std::vector<std::uint8_t> buffer(platform::kEnumBufferSize);
    platform::MftEnumData in;
    std::size_t returned = 0;
    while (device->EnumerateUsnData(in, buffer.data(), buffer.size(), returned) == 0) {
      for (std::size_t at = 8; at < returned;) {
        std::uint32_t length;
        std::uint16_t nameLength;
        std::memcpy(&length, &buffer[at], 4);
        std::memcpy(&nameLength, &buffer[at + 56], 2);
        std::string name;
        for (std::size_t i = 0; i < nameLength; i += 2) name += static_cast<char>(buffer[at + 60 + i]);
        out.insert(name);
        at += length;
      }
      std::memcpy(&in.StartFileReferenceNumber, buffer.data(), 8);
    }
    return out;
  };
  std::multiset<std::string> whole = names(image), torn = names(copy);
  ASSERT_EQ(whole.count("plage.jpg"), 1u);
  EXPECT_EQ(torn.count("plage.jpg"), 0u);
  whole.erase("plage.jpg");
  std::vector<std::string> lost;
  std::set_difference(whole.begin(), whole.end(), torn.begin(), torn.end(), std::back_inserter(lost));
  EXPECT_TRUE(lost.empty()) << "lost besides plage.jpg: " << ::testing::PrintToString(lost);
  EXPECT_EQ(torn.size(), whole.size()) << "everything else is still read";
}

INSTANTIATE_TEST_SUITE_P(Devices, NtfsDeviceOn, ::testing::Values("library", "raw"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace ntfs_test
