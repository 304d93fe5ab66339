// The parsers that lead from a volume's first bytes to its file table: the boot sector, the run
// list of a non-resident attribute, the attribute list, and $MFT's own runs in its first record.
// Built byte by byte here, good and bad; these bytes come from the volume, so every bad field must
// be refused, never followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/NtfsLayout.h"

namespace {

using namespace platform::ntfs;
using Bytes = std::vector<std::uint8_t>;

// The width written is that of T, so a plain literal needs the type spelled out: 512 alone would
// be an int and overwrite four bytes instead of two. Nothing checks that the value fits inside
// `b`.
template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// A 64 MiB volume: 512-byte sectors, 4 KiB clusters, $MFT at cluster 4, 1 KiB records.
Bytes Boot() {
  Bytes b(512, 0);
  std::memcpy(b.data() + 3, "NTFS    ", 8);
  Put<std::uint16_t>(b, 11, 512);
  b[13] = 8;
  // The volume's size in sectors: 131072 * 512 bytes is 64 MiB, or 16384 clusters of 8 sectors.
  Put<std::uint64_t>(b, 40, 131072);
  Put<std::uint64_t>(b, 48, 4);
  Put<std::uint64_t>(b, 56, 8000);
  b[64] = 0xF6;  // -10: 2^10 bytes per record
  Put<std::uint64_t>(b, 72, 0x1122334455667788ull);
  b[510] = 0x55;
  b[511] = 0xAA;
  return b;
}

TEST(NtfsLayout, BootSectorGeometryAndEveryBadField) {
  BootSector boot;
  Bytes good = Boot();
  ASSERT_TRUE(ParseBootSector(good.data(), good.size(), boot));
  EXPECT_EQ(boot.bytesPerSector, 512u);
  EXPECT_EQ(boot.clusterSize, 4096u);
  EXPECT_EQ(boot.mftCluster, 4u);
  EXPECT_EQ(boot.recordSize, 1024u);
  EXPECT_EQ(boot.serial, 0x1122334455667788ull);
  EXPECT_EQ(boot.VolumeBytes(), 64ull << 20);
  EXPECT_EQ(boot.Clusters(), 16384u);

  struct Variant {
    const char* what;
    std::function<void(Bytes&)> change;
    bool accepted;
    // Compared for accepted variants; the refused ones carry 0 as filler.
    std::uint32_t cluster, record;
  };
  // Bytes 13 and 64 hold a plain count when small and a negative power of two when read as a
  // negative signed byte. At 13 the power counts sectors: 0xF4 is -12, so 4096 * 512 bytes is 2
  // MiB and passes, while 0xF3 gives 4 MiB and is refused. At 64 it counts bytes: 0xF4 is a 4 KiB
  // record, 0xF8 is 256 bytes and 0xEF is 128 KiB.
  const std::vector<Variant> variants = {
      {"4 KiB sectors, one per cluster", [](Bytes& b) { Put<std::uint16_t>(b, 11, 4096); b[13] = 1;
                                                        // An eighth of the sectors at eight times the size
                                                        // keeps the volume at 64 MiB.
                                                        Put<std::uint64_t>(b, 40, 16384); }, true, 4096, 1024},
      {"records of two clusters", [](Bytes& b) { b[13] = 1; b[64] = 2; }, true, 512, 1024},
      {"a 2 MiB cluster as a negative power of two", [](Bytes& b) { b[13] = 0xF4; Put<std::uint64_t>(b, 40, 1ull << 24);
                                                                    Put<std::uint64_t>(b, 48, 2); }, true, 2u << 20, 1024},
      {"4 KiB records", [](Bytes& b) { b[64] = 0xF4; }, true, 4096, 4096},
      {"not NTFS", [](Bytes& b) { b[3] = 'X'; }, false, 0, 0},
      {"no end mark", [](Bytes& b) { b[511] = 0; }, false, 0, 0},
      {"sector of 1000 bytes", [](Bytes& b) { Put<std::uint16_t>(b, 11, 1000); }, false, 0, 0},
      {"sector of 8 KiB", [](Bytes& b) { Put<std::uint16_t>(b, 11, 8192); }, false, 0, 0},
      {"no sectors per cluster", [](Bytes& b) { b[13] = 0; }, false, 0, 0},
      {"3 sectors per cluster", [](Bytes& b) { b[13] = 3; }, false, 0, 0},
      {"a cluster of 2^20 sectors", [](Bytes& b) { b[13] = 0xEC; }, false, 0, 0},
      {"a cluster of 4 MiB", [](Bytes& b) { b[13] = 0xF3; }, false, 0, 0},
      {"no sectors", [](Bytes& b) { Put<std::uint64_t>(b, 40, 0); }, false, 0, 0},
      {"more sectors than bytes can count", [](Bytes& b) { Put<std::uint64_t>(b, 40, ~0ull); }, false, 0, 0},
      {"$MFT at cluster 0", [](Bytes& b) { Put<std::uint64_t>(b, 48, 0); }, false, 0, 0},
      {"$MFT past the volume", [](Bytes& b) { Put<std::uint64_t>(b, 48, 16384); }, false, 0, 0},
      {"$MFT in the last cluster with 8 KiB records", [](Bytes& b) { Put<std::uint64_t>(b, 48, 16383);
                                                                     // 0xF3 is -13, a record of 8 KiB or two clusters.
                                                                     // Cluster 16383 is the last of 16384, so the
                                                                     // record's second half would lie past the volume.
                                                                     b[64] = 0xF3; }, false, 0, 0},
      {"256-byte records", [](Bytes& b) { b[64] = 0xF8; }, false, 0, 0},
      {"128 KiB records", [](Bytes& b) { b[64] = 0xEF; }, false, 0, 0},
      {"records of three clusters", [](Bytes& b) { b[13] = 1; b[64] = 3; }, false, 0, 0},
      {"records of 0 clusters", [](Bytes& b) { b[64] = 0; }, false, 0, 0},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    // Each variant changes a fresh valid sector, so a refusal can be put down to that one change.
    Bytes b = Boot();
    v.change(b);
    EXPECT_EQ(ParseBootSector(b.data(), b.size(), boot), v.accepted);
    if (v.accepted) {
      EXPECT_EQ(boot.clusterSize, v.cluster);
      EXPECT_EQ(boot.recordSize, v.record);
    }
  }
  EXPECT_FALSE(ParseBootSector(good.data(), 511, boot)) << "shorter than a sector";
}

TEST(NtfsLayout, RunListsAndEveryWayAPairCanLie) {
  struct Case {
    const char* what;
    // Each pair opens with a byte whose low half is the size of the length field and whose high
    // half is the size of the offset field; a 0 byte ends the list. In 0x21, 0x10, 0x00, 0x01 the
    // length is 0x10 = 16 clusters and the offset is 0x0100 = 256.
    Bytes pairs;
    // Where the first run begins within the attribute. The list with a hole starts at 7, so its
    // runs of 2, 5 and 1 clusters begin at 7, 9 and 14.
    std::uint64_t firstVcn;
    bool accepted;
    std::vector<platform::ntfs::Run> runs;
  };
  // Cluster 999 is therefore the last valid one. A run of 16 at 0x03E0 = 992 would end at 1008 and
  // is refused.
  const std::uint64_t clusters = 1000;
  // Offsets are signed and count from the previous run's cluster: 0xF0 is -16, which leads from 64
  // back to 48. A pair with no offset field is a hole and does not move that base, so the run
  // after the hole is at 10 + 1 = 11.
  const std::vector<Case> cases = {
      {"one run", {0x21, 0x10, 0x00, 0x01, 0x00}, 0, true, {{0, 256, 16}}},
      {"a run back towards the start", {0x11, 0x08, 0x40, 0x11, 0x04, 0xF0, 0x00}, 0, true,
       {{0, 64, 8}, {8, 48, 4}}},
      {"a hole between two runs", {0x11, 0x02, 0x0A, 0x01, 0x05, 0x11, 0x01, 0x01, 0x00}, 7, true,
       {{7, 10, 2}, {9, platform::ntfs::Run::kSparse, 5}, {14, 11, 1}}},
      {"the last cluster of the volume", {0x21, 0x01, 0xE7, 0x03, 0x00}, 0, true, {{0, 999, 1}}},
      {"no end mark", {0x21, 0x10, 0x00, 0x01}, 0, false, {}},
      {"nothing at all", {}, 0, false, {}},
      {"a pair cut short", {0x21, 0x10, 0x00}, 0, false, {}},
      {"a run of no clusters", {0x11, 0x00, 0x10, 0x00}, 0, false, {}},
      {"no length field", {0x10, 0x10, 0x00}, 0, false, {}},
      {"a length field of nine bytes", {0x19, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0x00}, 0, false, {}},
      {"an offset field of nine bytes", {0x91, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, 0, false, {}},
      {"a negative length", {0x11, 0x80, 0x10, 0x00}, 0, false, {}},
      {"a cluster before the volume", {0x11, 0x01, 0x80, 0x00}, 0, false, {}},
      {"a run past the volume", {0x21, 0x10, 0xE0, 0x03, 0x00}, 0, false, {}},
      {"more clusters than the volume", {0x12, 0xE9, 0x03, 0x01, 0x00}, 0, false, {}},
      {"an offset that wraps", {0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}, 0,
       false, {}},
      {"virtual clusters that wrap", {0x11, 0x05, 0x01, 0x00}, ~0ull - 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with a leftover run, so the size check below fails if DecodeRuns appends to the
    // vector instead of replacing its contents.
    std::vector<platform::ntfs::Run> runs = {{1, 2, 3}};
    EXPECT_EQ(DecodeRuns(c.pairs.data(), c.pairs.size(), c.firstVcn, clusters, runs), c.accepted);
    if (!c.accepted) continue;
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].vcn, c.runs[i].vcn) << i;
      EXPECT_EQ(runs[i].lcn, c.runs[i].lcn) << i;
      EXPECT_EQ(runs[i].length, c.runs[i].length) << i;
    }
  }
}

// The fixed part is 26 bytes and the name would follow it; its characters are left zero. `segment`
// is a record reference, with the number in the low 48 bits and the sequence number in the top 16.
// `length` must be at least 24, where the last field written here ends.
Bytes ListEntry(std::uint32_t type, std::uint16_t length, std::uint8_t nameLength,
                std::uint64_t lowestVcn, std::uint64_t segment) {
  Bytes e(length, 0);
  Put(e, 0, type);
  Put(e, 4, length);
  e[6] = nameLength;
  e[7] = 26;
  Put(e, 8, lowestVcn);
  Put(e, 16, segment);
  return e;
}

TEST(NtfsLayout, AttributeListEntriesMustEachFit) {
  Bytes list;
  for (const Bytes& e : {ListEntry(0x10, 32, 0, 0, 40 | (3ull << 48)),
                         ListEntry(0x30, 32, 0, 0, 41 | (7ull << 48)),
                         ListEntry(0x80, 40, 4, 16, 42)})
    list.insert(list.end(), e.begin(), e.end());
  std::vector<platform::ntfs::ListEntry> entries;
  ASSERT_TRUE(ParseAttributeList(list.data(), list.size(), entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].type, 0x30u);
  EXPECT_EQ(entries[1].segment, 41 | (7ull << 48));
  EXPECT_EQ(entries[2].nameLength, 4);
  EXPECT_EQ(entries[2].lowestVcn, 16u);
  // An empty list is valid, and it must clear the entries left by the call before.
  EXPECT_TRUE(ParseAttributeList(list.data(), 0, entries));
  EXPECT_TRUE(entries.empty());

  EXPECT_FALSE(ParseAttributeList(list.data(), list.size() - 1, entries)) << "the last entry cut";
  EXPECT_FALSE(ParseAttributeList(list.data(), 20, entries)) << "less than an entry's fixed part";
  // The entry's own length agrees with the buffer, but 24 is below the 26 bytes of the fixed part.
  Bytes shortEntry = ListEntry(0x30, 24, 0, 0, 41);
  EXPECT_FALSE(ParseAttributeList(shortEntry.data(), shortEntry.size(), entries));
  Bytes nameTooLong = ListEntry(0x80, 32, 4, 0, 41);  // 26 + 8 bytes of name > 32
  EXPECT_FALSE(ParseAttributeList(nameTooLong.data(), nameTooLong.size(), entries));
  Bytes empty = ListEntry(0x30, 32, 0, 0, 41);
  // A walk that moved on by this length would stay at the same entry for ever.
  Put<std::uint16_t>(empty, 4, 0);
  EXPECT_FALSE(ParseAttributeList(empty.data(), empty.size(), entries)) << "an entry of length 0";
}

// $MFT's first record (or, with `lowestVcn`, an extension record of it) with its unnamed $DATA
// attribute holding `pairs`.
struct RecordZero {
  Bytes bytes = Bytes(1024, 0);
  // `highestVcn` is the number of the last cluster, not a count, so four clusters from 0 give 3.
  // The three sizes are in bytes. No update sequence is set up and the sequence number stays 0;
  // tests that need one store it at offset 16.
  RecordZero(const Bytes& pairs, std::uint64_t highestVcn, std::int64_t allocated,
             std::int64_t data, std::int64_t initialized, std::uint64_t lowestVcn = 0) {
    std::memcpy(bytes.data(), "FILE", 4);
    Put<std::uint16_t>(bytes, 20, 56);    // first attribute
    Put<std::uint16_t>(bytes, 22, 1);     // in use
    // The header is 64 bytes and the total is rounded up to a multiple of 8: four bytes of pairs
    // give 68, which becomes 72.
    const std::uint32_t length = static_cast<std::uint32_t>((64 + pairs.size() + 7) / 8 * 8);
    Put<std::uint32_t>(bytes, 24, 56 + length + 8);
    Put<std::uint32_t>(bytes, 56, 0x80);
    Put<std::uint32_t>(bytes, 60, length);
    bytes[64] = 1;                        // non-resident
    Put<std::uint64_t>(bytes, 56 + 16, lowestVcn);
    Put<std::uint64_t>(bytes, 56 + 24, highestVcn);
    // Where the pairs begin, counted from the start of the attribute and not of the record.
    Put<std::uint16_t>(bytes, 56 + 32, 64);
    Put<std::int64_t>(bytes, 56 + 40, allocated);
    Put<std::int64_t>(bytes, 56 + 48, data);
    Put<std::int64_t>(bytes, 56 + 56, initialized);
    std::memcpy(bytes.data() + 56 + 64, pairs.data(), pairs.size());
    Put<std::uint32_t>(bytes, 56 + length, 0xFFFFFFFF);
  }
  // Puts a resident attribute list before the data attribute.
  void List(const Bytes& value) {
    const std::uint32_t length = static_cast<std::uint32_t>((24 + value.size() + 7) / 8 * 8);
    // The old content is copied out before it is overwritten. The last `length` bytes of the
    // record are dropped to make room, which is harmless while they are unused zeros.
    Bytes rest(bytes.begin() + 56, bytes.end() - length);
    Bytes attr(length, 0);
    Put<std::uint32_t>(attr, 0, 0x20);
    Put<std::uint32_t>(attr, 4, length);
    Put<std::uint32_t>(attr, 16, static_cast<std::uint32_t>(value.size()));
    Put<std::uint16_t>(attr, 20, 24);
    std::memcpy(attr.data() + 24, value.data(), value.size());
    std::memcpy(bytes.data() + 56, attr.data(), length);
    std::memcpy(bytes.data() + 56 + length, rest.data(), rest.size());
    std::uint32_t inUse = 0;
    std::memcpy(&inUse, bytes.data() + 24, 4);
    // The count must grow with the shift, or the moved data attribute and end marker would lie
    // partly outside the bytes in use. After this the data attribute is no longer at 56, so the
    // fixed offsets used elsewhere do not apply to this record.
    Put<std::uint32_t>(bytes, 24, inUse + length);
  }
};

// A table in so many pieces that record 0 holds only the first of its runs: the rest are in an
// extension record its attribute list names, read through the runs found before it.
TEST(NtfsLayout, TheTablesRunsContinuedInAnExtensionRecord) {
  BootSector boot;
  Bytes b = Boot();
  ASSERT_TRUE(ParseBootSector(b.data(), b.size(), boot));
  // Record 0: clusters 0 to 3 of the table at cluster 4; 8 clusters in all, 30 records written.
  RecordZero zero({0x11, 0x04, 0x04, 0x00}, 3, 8 * 4096, 8 * 4096, 30 * 1024);
  // The list entries for record 0 and the extension's base reference carry this same number.
  Put<std::uint16_t>(zero.bytes, 16, 1);  // its sequence number
  Bytes list;
  // The first three entries point back to record 0. The last says that the data attribute goes on
  // at cluster 4 in record 9, under sequence number 2.
  for (const Bytes& e : {ListEntry(0x10, 32, 0, 0, 1ull << 48), ListEntry(0x20, 32, 0, 0, 1ull << 48),
                         ListEntry(0x80, 32, 0, 0, 1ull << 48), ListEntry(0x80, 32, 0, 4, 9 | (2ull << 48))})
    list.insert(list.end(), e.begin(), e.end());
  zero.List(list);
  // Record 9 (in the first run): clusters 4 to 7 at cluster 200, then 300.
  auto extension = [] {
    // Two clusters at 0x00C8 = 200, then two more at 200 + 0x64 = 300, numbered 4 to 7 in the
    // table. The offset 200 needs two bytes because 0xC8 alone would be negative. The sizes are 0
    // here, as the first piece carries them.
    RecordZero r({0x21, 0x02, 0xC8, 0x00, 0x11, 0x02, 0x64, 0x00}, 7, 0, 0, 0, 4);
    Put<std::uint16_t>(r.bytes, 16, 2);
    Put<std::uint64_t>(r.bytes, 32, 1ull << 48);  // its base: record 0, sequence 1
    return r;
  };
  struct Case {
    const char* what;
    // Applied to a fresh extension record; each change breaks one thing that ties it to record 0,
    // its list or the end of the table.
    std::function<void(RecordZero&)> change;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"as written", [](RecordZero&) {}, true},
      {"the extension of another file", [](RecordZero& r) { Put<std::uint64_t>(r.bytes, 32, 7ull << 48); }, false},
      {"the extension under another sequence number", [](RecordZero& r) { Put<std::uint16_t>(r.bytes, 16, 3); }, false},
      {"its runs start elsewhere than the first record's end", [](RecordZero& r) { Put<std::uint64_t>(r.bytes, 56 + 16, 5); }, false},
      {"its runs end before the table does", [](RecordZero& r) { Put<std::uint64_t>(r.bytes, 56 + 24, 5); }, false},
      {"the extension not in use", [](RecordZero& r) { Put<std::uint16_t>(r.bytes, 22, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordZero ext = extension();
    c.change(ext);
    std::vector<std::uint64_t> asked;
    // Stands in for the device: it is given the record's number and the extents known so far, and
    // returns false when the record cannot be reached through them.
    auto read = [&](std::uint64_t number, const std::vector<TableExtent>& known, Bytes& out) {
      asked.push_back(number);
      // Only the runs found before it may lead to it: record 9 is in the first one.
      if (number != 9 || known.empty() || known.back().tableOffset + known.back().length < 10 * 1024)
        return false;
      out = ext.bytes;
      return true;
    };
    std::vector<TableExtent> extents;
    std::uint64_t records = 0;
    EXPECT_EQ(TableExtentsOfRecordZero(zero.bytes.data(), boot, extents, records, read), c.accepted);
    // Holds for the refused cases too: the extension was read once and then rejected for its
    // content, and the entries that name record 0 led to no read.
    EXPECT_EQ(asked, std::vector<std::uint64_t>{9});
    if (!c.accepted) continue;
    // One extent from record 0 and two from the extension, joined in table order with no gap.
    ASSERT_EQ(extents.size(), 3u);
    EXPECT_EQ(extents[1].tableOffset, 4u * 4096);
    EXPECT_EQ(extents[1].deviceOffset, 200u * 4096);
    EXPECT_EQ(extents[2].tableOffset, 6u * 4096);
    EXPECT_EQ(extents[2].deviceOffset, 300u * 4096);
    EXPECT_EQ(extents[2].length, 2u * 4096);
    // Counted from the bytes written, 30 * 1024, and not from the 32 records that the eight
    // clusters could hold.
    EXPECT_EQ(records, 30u);
  }
  // Without a way to read it, or with the list gone, the table cannot be found.
  std::vector<TableExtent> extents;
  std::uint64_t records = 0;
  // With no reader given, the runs stop after four of the eight clusters, and a partial table must
  // not be passed off as a whole one.
  EXPECT_FALSE(TableExtentsOfRecordZero(zero.bytes.data(), boot, extents, records));
}

TEST(NtfsLayout, TheTablesRunsFromItsFirstRecord) {
  BootSector boot;
  Bytes b = Boot();
  ASSERT_TRUE(ParseBootSector(b.data(), b.size(), boot));
  // 4 clusters at 4, then 2 at 100: 24 KiB, 20 records written.
  const Bytes pairs = {0x11, 0x04, 0x04, 0x11, 0x02, 0x60, 0x00};
  std::vector<TableExtent> extents;
  std::uint64_t records = 0;
  {
    // The last cluster is number 5, and the six clusters could hold 24 records, four more than are
    // written.
    RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 20 * 1024);
    ASSERT_TRUE(TableExtentsOfRecordZero(r.bytes.data(), boot, extents, records));
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(extents[0].tableOffset, 0u);
    EXPECT_EQ(extents[0].deviceOffset, 4u * 4096);
    EXPECT_EQ(extents[0].length, 4u * 4096);
    EXPECT_EQ(extents[1].tableOffset, 4u * 4096);
    // The second pair's offset 0x60 = 96 is added to the first run's cluster: 4 + 96 = 100.
    EXPECT_EQ(extents[1].deviceOffset, 100u * 4096);
    EXPECT_EQ(extents[1].length, 2u * 4096);
    EXPECT_EQ(records, 20u);
  }
  struct Bad {
    const char* what;
    // Builds the whole record, because some faults are constructor arguments and others are fields
    // changed afterwards in an otherwise valid record.
    std::function<RecordZero()> make;
  };
  const std::vector<Bad> bad = {
      {"its first run is not where the boot sector points",
       [] { return RecordZero({0x11, 0x04, 0x05, 0x00}, 3, 4 * 4096, 4 * 4096, 4 * 4096); }},
      {"a hole in the table",
       [] { return RecordZero({0x11, 0x04, 0x04, 0x01, 0x02, 0x00}, 5, 6 * 4096, 6 * 4096, 6 * 4096); }},
      {"the runs end before the attribute does (the rest in another record)",
       [&] { return RecordZero(pairs, 9, 10 * 4096, 10 * 4096, 10 * 4096); }},
      {"more allocated than the runs hold", [&] { return RecordZero(pairs, 5, 7 * 4096, 6 * 4096, 6 * 4096); }},
      {"more written than its size", [&] { return RecordZero(pairs, 5, 6 * 4096, 5 * 4096, 6 * 4096); }},
      {"a negative size", [&] { return RecordZero(pairs, 5, 6 * 4096, 6 * 4096, -1024); }},
      {"fewer records than the file system's own files",
       [&] { return RecordZero(pairs, 5, 6 * 4096, 6 * 4096, 15 * 1024); }},
      {"not in use", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         Put<std::uint16_t>(r.bytes, 22, 0);
         return r;
       }},
      {"an extension record", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         // Any base reference other than 0 makes this an extension of another record, which cannot
         // be the table's first.
         Put<std::uint64_t>(r.bytes, 32, 7);
         return r;
       }},
      {"its data resident", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         r.bytes[64] = 0;
         return r;
       }},
      {"its data compressed", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         // The attribute's flags are at its byte 12, and the value 1 marks compression.
         Put<std::uint16_t>(r.bytes, 56 + 12, 1);
         return r;
       }},
      {"the mapping pairs start outside the attribute", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         // The attribute is 72 bytes long, so pairs said to begin at 200 would be read from beyond
         // it.
         Put<std::uint16_t>(r.bytes, 56 + 32, 200);
         return r;
       }},
      {"an attribute longer than the record", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         Put<std::uint32_t>(r.bytes, 60, 4000);
         return r;
       }},
      {"no FILE mark", [&] {
         RecordZero r(pairs, 5, 6 * 4096, 6 * 4096, 6 * 4096);
         r.bytes[0] = 'B';
         return r;
       }},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.what);
    RecordZero r = c.make();
    // `extents` and `records` still hold values from earlier calls, so the result returned is all
    // that is checked.
    EXPECT_FALSE(TableExtentsOfRecordZero(r.bytes.data(), boot, extents, records));
  }
}

}  // namespace
