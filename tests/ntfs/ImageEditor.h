#pragma once
// Edits the file table of an NTFS image in place, as damage would: finds records by name, changes
// their bytes, and protects them again with their update sequence so that they still pass the
// checks a reader makes. Written from the on-disk layout alone (boot sector, record header,
// attribute headers, the $MFT's run list), independent of the scanner's own reader.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ntfs_test {

class ImageEditor {
 public:
  struct Name {
    std::uint64_t record = 0;
    std::uint16_t sequence = 0;
    bool directory = false;
    std::size_t value = 0;  // offset of the $FILE_NAME value in the record
  };

  explicit ImageEditor(const std::string& image) : m_file(image, std::ios::binary | std::ios::in | std::ios::out) {
    if (!m_file) throw std::runtime_error("cannot open " + image);
    std::uint8_t boot[512];
    Read(0, boot, sizeof boot);
    if (std::memcmp(boot + 3, "NTFS    ", 8) != 0) throw std::runtime_error("no NTFS boot sector");
    m_cluster = std::uint64_t{Get<std::uint16_t>(boot + 0x0B)} * boot[0x0D];
    const auto perRecord = static_cast<std::int8_t>(boot[0x40]);
    m_recordSize = perRecord < 0 ? std::size_t{1} << -perRecord : perRecord * m_cluster;
    // Record 0 is the table itself: its unnamed $DATA attribute says where the rest lies.
    std::vector<std::uint8_t> mft(m_recordSize);
    Read(Get<std::uint64_t>(boot + 0x30) * m_cluster, mft.data(), mft.size());
    if (!Unprotect(mft)) throw std::runtime_error("record 0 is torn");
    for (std::size_t at = Get<std::uint16_t>(&mft[20]); at + 16 <= m_recordSize;) {
      const std::uint32_t type = Get<std::uint32_t>(&mft[at]);
      if (type == 0xFFFFFFFF) break;
      const std::uint32_t length = Get<std::uint32_t>(&mft[at + 4]);
      if (type == 0x80 && mft[at + 8] != 0 && mft[at + 9] == 0) {
        m_records = Get<std::uint64_t>(&mft[at + 48]) / m_recordSize;
        std::int64_t lcn = 0;
        std::uint64_t vcn = 0;
        for (std::size_t r = at + Get<std::uint16_t>(&mft[at + 32]); mft[r] != 0;) {
          const unsigned lengthBytes = mft[r] & 0x0F, offsetBytes = mft[r] >> 4;
          std::uint64_t count = 0;
          for (unsigned i = 0; i < lengthBytes; ++i) count |= std::uint64_t{mft[r + 1 + i]} << (8 * i);
          std::int64_t delta = 0;
          for (unsigned i = 0; i < offsetBytes; ++i) delta |= std::int64_t{mft[r + 1 + lengthBytes + i]} << (8 * i);
          if (offsetBytes > 0 && (mft[r + lengthBytes + offsetBytes] & 0x80))
            delta -= std::int64_t{1} << (8 * offsetBytes);
          lcn += delta;
          m_runs.push_back({vcn * m_cluster, static_cast<std::uint64_t>(lcn) * m_cluster, count * m_cluster});
          vcn += count;
          r += 1 + lengthBytes + offsetBytes;
        }
        break;
      }
      at += length;
    }
    if (m_runs.empty()) throw std::runtime_error("no run list for the table");
  }

  std::uint64_t RecordCount() const { return m_records; }
  std::size_t RecordSize() const { return m_recordSize; }

  // The record's bytes as a reader sees them (update sequence undone); false when torn.
  bool ReadRecord(std::uint64_t record, std::vector<std::uint8_t>& bytes) {
    bytes.assign(m_recordSize, 0);
    Read(Offset(record), bytes.data(), bytes.size());
    return std::memcmp(bytes.data(), "FILE", 4) == 0 && Unprotect(bytes);
  }
  // Protects the bytes again with the record's own update sequence and writes them back.
  void WriteRecord(std::uint64_t record, std::vector<std::uint8_t> bytes) {
    const std::size_t usa = Get<std::uint16_t>(&bytes[4]), count = Get<std::uint16_t>(&bytes[6]);
    for (std::size_t i = 1; i < count; ++i) {
      std::uint8_t* tail = &bytes[i * 512 - 2];
      bytes[usa + 2 * i] = tail[0];
      bytes[usa + 2 * i + 1] = tail[1];
      tail[0] = bytes[usa];
      tail[1] = bytes[usa + 1];
    }
    m_file.seekp(static_cast<std::streamoff>(Offset(record)));
    m_file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    m_file.flush();
    if (!m_file) throw std::runtime_error("write failed");
  }

  // Every in-use base record with a $FILE_NAME of this name (any namespace).
  std::vector<Name> Find(const std::u16string& name) {
    std::vector<Name> out;
    std::vector<std::uint8_t> r;
    for (std::uint64_t n = 0; n < m_records; ++n) {
      if (!ReadRecord(n, r) || !(Get<std::uint16_t>(&r[22]) & 1) || Get<std::uint64_t>(&r[32]) != 0) continue;
      for (std::size_t value : FileNames(r)) {
        const std::size_t length = r[value + 64];
        if (length == name.size() && std::memcmp(&r[value + 66], name.data(), 2 * length) == 0)
          out.push_back({n, Get<std::uint16_t>(&r[16]), (Get<std::uint16_t>(&r[22]) & 2) != 0, value});
      }
    }
    return out;
  }

  // Offsets of the resident $FILE_NAME values of a record.
  static std::vector<std::size_t> FileNames(const std::vector<std::uint8_t>& r) {
    std::vector<std::size_t> out;
    const std::size_t end = std::min<std::size_t>(Get<std::uint32_t>(&r[24]), r.size());
    for (std::size_t at = Get<std::uint16_t>(&r[20]); at + 24 <= end;) {
      const std::uint32_t type = Get<std::uint32_t>(&r[at]), length = Get<std::uint32_t>(&r[at + 4]);
      if (type == 0xFFFFFFFF || length < 16 || length > end - at) break;
      if (type == 0x30 && r[at + 8] == 0) out.push_back(at + Get<std::uint16_t>(&r[at + 20]));
      at += length;
    }
    return out;
  }

  // Points every $FILE_NAME of the record at another parent.
  void SetParent(std::uint64_t record, std::uint64_t parent) {
    std::vector<std::uint8_t> r;
    if (!ReadRecord(record, r)) throw std::runtime_error("torn record");
    for (std::size_t value : FileNames(r)) std::memcpy(&r[value], &parent, 8);
    WriteRecord(record, r);
  }

  template <typename T>
  static T Get(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  template <typename T>
  static void Put(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
  }

 private:
  struct Run {
    std::uint64_t vcnByte, lcnByte, bytes;
  };
  std::uint64_t Offset(std::uint64_t record) const {
    const std::uint64_t at = record * m_recordSize;
    for (const Run& r : m_runs)
      if (at >= r.vcnByte && at + m_recordSize <= r.vcnByte + r.bytes) return r.lcnByte + (at - r.vcnByte);
    throw std::runtime_error("record outside the table's runs");
  }
  void Read(std::uint64_t at, std::uint8_t* to, std::size_t n) {
    m_file.seekg(static_cast<std::streamoff>(at));
    m_file.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n));
    if (!m_file) throw std::runtime_error("read failed");
  }
  static bool Unprotect(std::vector<std::uint8_t>& bytes) {
    const std::size_t usa = Get<std::uint16_t>(&bytes[4]), count = Get<std::uint16_t>(&bytes[6]);
    if (count != bytes.size() / 512 + 1 || usa + 2 * count > 510) return false;
    for (std::size_t i = 1; i < count; ++i) {
      std::uint8_t* tail = &bytes[i * 512 - 2];
      if (tail[0] != bytes[usa] || tail[1] != bytes[usa + 1]) return false;
      tail[0] = bytes[usa + 2 * i];
      tail[1] = bytes[usa + 2 * i + 1];
    }
    return true;
  }

  std::fstream m_file;
  std::uint64_t m_cluster = 0;
  std::size_t m_recordSize = 0;
  std::uint64_t m_records = 0;
  std::vector<Run> m_runs;
};

}  // namespace ntfs_test
