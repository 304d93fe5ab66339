// The parser of one file-table record, on records built here byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/MftRecord.h"

namespace {

using platform::ntfs::ApplyFixups;
using platform::ntfs::MftRecordInfo;
using platform::ntfs::ParseMftRecord;

// Builds a 1 KiB record: header, attributes, end marker, and the update sequence.
class RecordBuilder {
 public:
  // Starts from a zeroed record with the header fields set; `at` then moves on as each attribute
  // is added, so attributes land in the order of the calls. Finish has to come last.
  RecordBuilder() : bytes(1024, 0) {
    std::memcpy(bytes.data(), "FILE", 4);
    Store<std::uint16_t>(4, 48);       // update sequence array offset
    // Three 2-byte words take bytes 48 to 53, so the first attribute goes at the next multiple of
    // 8, which is 56.
    Store<std::uint16_t>(6, 3);        // check value + 2 strides
    Store<std::uint16_t>(16, 7);       // sequence number
    Store<std::uint16_t>(20, 56);      // first attribute
    Store<std::uint16_t>(22, 0x0001);  // in use
    Store<std::uint32_t>(28, 1024);
    at = 56;
  }
  // Writes in the host's byte order, which matches the little-endian layout of NTFS on a
  // little-endian machine. There is no bounds check: the offset plus the size of T must stay
  // within the 1024 bytes. Callers name T because it decides how many bytes are overwritten.
  template <typename T>
  void Store(std::size_t offset, T v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
  }
  RecordBuilder& Flags(std::uint16_t flags) {
    Store<std::uint16_t>(22, flags);
    return *this;
  }
  // The reference of the record this one extends; the 0 left by the constructor means that the
  // record stands for itself.
  RecordBuilder& Base(std::uint64_t base) {
    Store<std::uint64_t>(32, base);
    return *this;
  }
  // A resident attribute with the value given; returns the attribute's offset.
  std::size_t Resident(std::uint32_t type, const std::vector<std::uint8_t>& value) {
    // The 24-byte header and the value are rounded up to a multiple of 8. A one-letter name has a
    // value of 68 bytes: 24 + 68 = 92, which becomes 96.
    const std::size_t length = (24 + value.size() + 7) & ~std::size_t{7};
    const std::size_t offset = at;
    Store<std::uint32_t>(at, type);
    Store<std::uint32_t>(at + 4, static_cast<std::uint32_t>(length));
    // The exact size, without the padding: a 13-byte value sits in a 40-byte attribute but must
    // still be reported as 13.
    Store<std::uint32_t>(at + 16, static_cast<std::uint32_t>(value.size()));
    Store<std::uint16_t>(at + 20, 24);
    std::memcpy(bytes.data() + at + 24, value.data(), value.size());
    at += length;
    return offset;
  }
  RecordBuilder& StandardInformation(std::uint32_t attributes) {
    std::vector<std::uint8_t> v(48, 0);
    std::memcpy(v.data() + 32, &attributes, 4);
    Resident(0x10, v);
    return *this;
  }
  // The value is 66 fixed bytes followed by the UTF-16 name. Byte 64 counts code units, not bytes,
  // so a name can have at most 255 of them.
  RecordBuilder& Name(std::uint64_t parent, const std::u16string& name, std::uint8_t space) {
    std::vector<std::uint8_t> v(66 + 2 * name.size(), 0);
    std::memcpy(v.data(), &parent, 8);
    v[64] = static_cast<std::uint8_t>(name.size());
    v[65] = space;
    std::memcpy(v.data() + 66, name.data(), 2 * name.size());
    Resident(0x30, v);
    return *this;
  }
  RecordBuilder& StandardInformation(std::uint32_t attributes, std::uint64_t lastDataChange) {
    std::vector<std::uint8_t> v(48, 0);
    // The other times in the value stay zero, so a parser that took the wrong one would not return
    // `lastDataChange`.
    std::memcpy(v.data() + 8, &lastDataChange, 8);
    std::memcpy(v.data() + 32, &attributes, 4);
    Resident(0x10, v);
    return *this;
  }
  // A resident $DATA attribute, unnamed unless `nameLength` says otherwise.
  RecordBuilder& ResidentData(std::size_t size, std::uint8_t nameLength = 0) {
    const std::size_t offset = Resident(0x80, std::vector<std::uint8_t>(size, 'x'));
    // Sets the length byte alone and stores no name characters; the value still starts at byte 24
    // of the attribute.
    bytes[offset + 9] = nameLength;
    return *this;
  }
  // A non-resident $DATA attribute piece (header only, no runs).
  RecordBuilder& NonResidentData(std::int64_t dataSize, std::uint64_t lowestVcn = 0,
                                 std::uint8_t nameLength = 0) {
    Store<std::uint32_t>(at, 0x80);
    Store<std::uint32_t>(at + 4, 72);
    // Byte 8 marks the attribute as non-resident, which gives the fields from byte 16 on their
    // other meaning: cluster numbers and 64-bit sizes in place of a value's size and offset.
    bytes[at + 8] = 1;
    bytes[at + 9] = nameLength;
    // Anything but 0 makes this a continuation of a stream that begins in another piece, and such
    // a piece must not supply the stream's size.
    Store<std::uint64_t>(at + 16, lowestVcn);
    Store<std::int64_t>(at + 48, dataSize);
    at += 72;
    return *this;
  }
  RecordBuilder& AttributeList() {
    Resident(0x20, std::vector<std::uint8_t>(32, 0));
    return *this;
  }
  // Ends the attributes and protects the strides, as the volume stores the record.
  std::vector<std::uint8_t> Finish() {
    // The end marker and the count of bytes in use are written before the strides are protected,
    // so that the saved words come from the complete record. The count includes 8 bytes for the
    // marker.
    Store<std::uint32_t>(at, 0xFFFFFFFF);
    Store<std::uint32_t>(24, static_cast<std::uint32_t>(at + 8));
    // The check values go into a copy; `bytes` keeps the plain stride ends.
    std::vector<std::uint8_t> out = bytes;
    const std::uint16_t check = 0x0042;
    std::memcpy(out.data() + 48, &check, 2);
    for (int i = 1; i <= 2; ++i) {
      // The real word has to be saved before the check value replaces it. The word at 510 goes to
      // 50 and the one at 1022 goes to 52.
      std::memcpy(out.data() + 48 + 2 * i, out.data() + 512 * i - 2, 2);
      std::memcpy(out.data() + 512 * i - 2, &check, 2);
    }
    return out;
  }

  std::vector<std::uint8_t> bytes;
  // Offset of the next attribute. Tests read it before adding one to learn where that one will
  // start.
  std::size_t at;
};

// The offset counts from the start of the record and the length is in UTF-16 units, so `rec` must
// be the same buffer that was parsed.
std::u16string NameOf(const std::vector<std::uint8_t>& rec, const platform::ntfs::MftFileName& n) {
  std::u16string s(n.length, u'\0');
  std::memcpy(s.data(), rec.data() + n.offset, 2 * n.length);
  return s;
}

TEST(MftRecord, ReadsLongNamesAndLeavesOutDosNames) {
  auto rec = RecordBuilder()
                 .StandardInformation(0x21)
                 .Name(0x0005000000000005ull, u"LONGFI~1.DOC", platform::ntfs::kNameDos)
                 .Name(0x0005000000000005ull, u"Long file name.doc", platform::ntfs::kNameWin32)
                 .Name(0x0001000000000040ull, u"posix name.doc", platform::ntfs::kNamePosix)
                 .Name(0x0001000000000041ull, u"BOTH.DOC", platform::ntfs::kNameWin32AndDos)
                 .Finish();
  // Works in place and has to run before the parser, since until then the last two bytes of each
  // stride hold the check value.
  ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
  MftRecordInfo info;
  ASSERT_TRUE(ParseMftRecord(rec.data(), rec.size(), info));
  EXPECT_TRUE(info.inUse);
  EXPECT_FALSE(info.isDirectory);
  EXPECT_EQ(info.sequence, 7);
  EXPECT_EQ(info.baseRecord, 0u);
  EXPECT_FALSE(info.hasAttributeList);
  EXPECT_EQ(info.fileAttributes, 0x21u);
  // Four names went in and the DOS one is dropped; the others keep their order in the record. The
  // assertion stops the test before the indexing below could go out of range.
  ASSERT_EQ(info.names.size(), 3u);
  EXPECT_EQ(NameOf(rec, info.names[0]), u"Long file name.doc");
  EXPECT_EQ(info.names[0].parent, 0x0005000000000005ull);
  EXPECT_EQ(NameOf(rec, info.names[1]), u"posix name.doc");
  EXPECT_EQ(info.names[1].parent, 0x0001000000000040ull);
  EXPECT_EQ(NameOf(rec, info.names[2]), u"BOTH.DOC");
}

TEST(MftRecord, HeaderFlags) {
  struct Case {
    const char* name;
    RecordBuilder builder;
    bool inUse, isDirectory, hasList;
    std::uint64_t base;
  };
  std::vector<Case> cases;
  cases.push_back({"free record", RecordBuilder().Flags(0), false, false, false, 0});
  // Bit 0 is "in use" and bit 1 is "directory", so 3 sets both.
  cases.push_back({"directory", RecordBuilder().Flags(3), true, true, false, 0});
  cases.push_back({"extension record", RecordBuilder().Base(0x0002000000000030ull), true, false,
                   false, 0x0002000000000030ull});
  {
    RecordBuilder b;
    b.StandardInformation(0).AttributeList();
    cases.push_back({"attribute list", b, true, false, true, 0});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name goes in after whatever the case has built, so the count of one below also shows
    // that free and extension records still have their names read.
    auto rec = c.builder.Name(5, u"x", 1).Finish();
    ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
    MftRecordInfo info;
    ASSERT_TRUE(ParseMftRecord(rec.data(), rec.size(), info));
    EXPECT_EQ(info.inUse, c.inUse);
    EXPECT_EQ(info.isDirectory, c.isDirectory);
    EXPECT_EQ(info.hasAttributeList, c.hasList);
    EXPECT_EQ(info.baseRecord, c.base);
    EXPECT_EQ(info.names.size(), 1u);
  }
}

TEST(MftRecord, TimeOfLastWriteAndSizeOfTheUnnamedStream) {
  const std::uint64_t written = 133540000000000000ull;
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&)> data;
    bool hasData;
    std::int64_t size;
  };
  const Case cases[] = {
      {"resident", [](RecordBuilder& b) { b.ResidentData(13); }, true, 13},
      {"empty resident", [](RecordBuilder& b) { b.ResidentData(0); }, true, 0},
      {"non-resident", [](RecordBuilder& b) { b.NonResidentData(5000000000); }, true, 5000000000},
      {"a named stream first", [](RecordBuilder& b) { b.ResidentData(7, 4).NonResidentData(900); },
       true, 900},
      {"only a later piece", [](RecordBuilder& b) { b.NonResidentData(900, 16); }, false, 0},
      {"no data", [](RecordBuilder&) {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuilder b;
    // The attributes follow in ascending type, 0x10, 0x30, then 0x80, as NTFS keeps them.
    b.StandardInformation(0x20, written).Name(5, u"x.doc", 1);
    c.data(b);
    auto rec = b.Finish();
    ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
    MftRecordInfo info;
    ASSERT_TRUE(ParseMftRecord(rec.data(), rec.size(), info));
    EXPECT_EQ(info.lastDataChange, written);
    // This flag is what tells an empty stream from a missing one, since the size is 0 for both.
    EXPECT_EQ(info.hasUnnamedData, c.hasData);
    // The 5000000000 case does not fit in 32 bits, so a size cut to that width would show here.
    EXPECT_EQ(info.dataSize, c.size);
  }
  // A size no stream can have is damage.
  auto rec = RecordBuilder().StandardInformation(0x20, written).NonResidentData(-1).Finish();
  ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
  MftRecordInfo info;
  EXPECT_FALSE(ParseMftRecord(rec.data(), rec.size(), info));
}

TEST(MftRecord, FixupsRestoreTheStridesAndRefuseTornRecords) {
  RecordBuilder b;
  b.Name(5, u"x", 1);
  // The record's attributes end long before 510, so this word disturbs nothing that is parsed.
  b.Store<std::uint16_t>(510, 0xBEEF);  // real bytes at the end of the first stride
  auto good = b.Finish();
  ASSERT_NE(std::memcmp(good.data() + 510, "\xEF\xBE", 2), 0) << "hidden by the check value";
  auto rec = good;
  ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
  EXPECT_EQ(std::memcmp(rec.data() + 510, "\xEF\xBE", 2), 0);

  struct Case {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
    std::size_t size;
  };
  const Case bad[] = {
      {"second stride torn", 1022, 0x1111, 1024},
      {"array count does not match the size", 6, 2, 1024},
      {"array runs past the first stride", 4, 508, 1024},
      {"odd array offset", 4, 49, 1024},
      {"size not a whole number of strides", 0, 0, 1000},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    auto r = good;
    // Offset 0 means that no field is changed and the size alone is at fault: 1000 is not a
    // multiple of 512. In the case with 508, three words would reach byte 514, across the stride's
    // own end.
    if (c.offset) std::memcpy(r.data() + c.offset, &c.value, 2);
    EXPECT_FALSE(ApplyFixups(r.data(), c.size));
  }
}

// Damage inside the record: every case is refused without a read outside it.
TEST(MftRecord, DamagedRecordsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(RecordBuilder&, std::size_t nameAttr)> damage;
  };
  const Case cases[] = {
      {"bad magic", [](RecordBuilder& b, std::size_t) { std::memcpy(b.bytes.data(), "BAAD", 4); }},
      {"attribute length 0", [](RecordBuilder& b, std::size_t a) { b.Store<std::uint32_t>(a + 4, 0); }},
      {"attribute past the bytes in use",
       [](RecordBuilder& b, std::size_t a) { b.Store<std::uint32_t>(a + 4, 2000); }},
      {"value past the attribute",
       [](RecordBuilder& b, std::size_t a) { b.Store<std::uint32_t>(a + 16, 500); }},
      {"value offset past the attribute",
       [](RecordBuilder& b, std::size_t a) { b.Store<std::uint16_t>(a + 20, 0xFFF0); }},
      {"name past the value", [](RecordBuilder& b, std::size_t a) { b.bytes[a + 24 + 64] = 200; }},
      {"attributes start inside the header",
       [](RecordBuilder& b, std::size_t) { b.Store<std::uint16_t>(20, 8); }},
      {"attributes start past the record",
       [](RecordBuilder& b, std::size_t) { b.Store<std::uint16_t>(20, 0xFFF8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuilder b;
    b.StandardInformation(0);
    // Taken before the name is added: 56 + 72 bytes of standard information puts the name
    // attribute at 128.
    const std::size_t nameAttr = b.at;
    // This name makes a value of 82 bytes in an attribute of 112. A count of 200 characters would
    // need 466 bytes, so it overruns the value, just as 500 and 2000 overrun the attribute and the
    // record.
    b.Name(5, u"name.doc", 1);
    auto rec = b.Finish();
    ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
    // The damage is done after the fixups have succeeded, so the refusal has to come from
    // ParseMftRecord.
    b.bytes = rec;
    c.damage(b, nameAttr);
    MftRecordInfo info;
    EXPECT_FALSE(ParseMftRecord(b.bytes.data(), b.bytes.size(), info));
  }
  // A record with no end marker before its bytes run out.
  RecordBuilder b;
  b.Name(5, u"a", 1);
  auto rec = b.Finish();
  ASSERT_TRUE(ApplyFixups(rec.data(), rec.size()));
  // Finish counted 160 bytes, so 152 leaves the marker in the buffer but outside the bytes in use,
  // where the parser must not accept it.
  const std::uint32_t inUse = 56 + 96;  // ends right after the name attribute, no end marker
  std::memcpy(rec.data() + 24, &inUse, 4);
  MftRecordInfo info;
  EXPECT_FALSE(ParseMftRecord(rec.data(), rec.size(), info));
  EXPECT_FALSE(ParseMftRecord(rec.data(), 40, info)) << "shorter than a header";
}

}  // namespace
