#include "platform/VolumeJournal.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "platform/Text.h"
#include "platform/common/TableJournal.h"
#include "platform/win32/LongPath.h"
#include "platform/win32/NtfsDevice.h"
#include "platform/win32/VolumeIdentity.h"

namespace platform {

const std::uint32_t kErrorHandleEof = ERROR_HANDLE_EOF;
const std::uint32_t kErrorNotADirectory = ERROR_DIRECTORY;
const std::uint32_t kErrorOpenFailed = ERROR_OPEN_FAILED;
const std::uint32_t kErrorNotARegularFile = ERROR_FILE_NOT_FOUND;
const std::uint32_t kErrorNotSupported = ERROR_NOT_SUPPORTED;
const std::uint32_t kErrorNotTheMountedVolume = ERROR_WRONG_DISK;
const std::uint32_t kErrorReadFault = ERROR_READ_FAULT;
const std::uint32_t kErrorUnrecognizedVolume = ERROR_UNRECOGNIZED_VOLUME;
const std::uint32_t kErrorInvalidParameter = ERROR_INVALID_PARAMETER;

static_assert(kErrorJournalDeleteInProgress == ERROR_JOURNAL_DELETE_IN_PROGRESS);
static_assert(kErrorJournalNotActive == ERROR_JOURNAL_NOT_ACTIVE);
// These structures go to DeviceIoControl as raw bytes, so a size that differs from the system's
// stops the build. The checks cover size, not the order of fields.
static_assert(sizeof(UsnJournalData) == sizeof(USN_JOURNAL_DATA));
static_assert(sizeof(MftEnumData) == sizeof(MFT_ENUM_DATA));
static_assert(sizeof(CreateUsnJournalData) == sizeof(CREATE_USN_JOURNAL_DATA));
static_assert(sizeof(DeleteUsnJournalData) == sizeof(DELETE_USN_JOURNAL_DATA));

namespace {

// The raw volume "\\.\C:", asked through DeviceIoControl: the system's own change journal and
// its enumeration of the file table, whose answers are already in the layout the enumerator reads.
class WindowsVolumeJournal final : public IVolumeJournal {
 public:
  WindowsVolumeJournal(HANDLE volume, std::wstring root) : m_volume(volume), m_root(std::move(root)) {}
  ~WindowsVolumeJournal() override { ::CloseHandle(m_volume); }

  std::uint32_t QueryJournal(UsnJournalData& out) override {
    return Control(FSCTL_QUERY_USN_JOURNAL, nullptr, 0, &out, sizeof out);
  }

  std::uint32_t CreateJournal(const CreateUsnJournalData& in) override {
    return Control(FSCTL_CREATE_USN_JOURNAL, &in, sizeof in, nullptr, 0);
  }

  std::uint32_t DeleteJournal(const DeleteUsnJournalData& in) override {
    return Control(FSCTL_DELETE_USN_JOURNAL, &in, sizeof in, nullptr, 0);
  }

  // The first 8 bytes of an answer hold the reference to continue from and the records follow, so
  // got == 8 means no record and gives kErrorHandleEof, with returned still 0.
  std::uint32_t EnumerateUsnData(const MftEnumData& in, void* buffer, std::size_t size,
                                 std::size_t& returned) override {
    DWORD got = 0;
    returned = 0;
    if (!::DeviceIoControl(m_volume, FSCTL_ENUM_USN_DATA, const_cast<MftEnumData*>(&in), sizeof in, buffer,
                           static_cast<DWORD>(size), &got, nullptr))
      return ::GetLastError();
    // An answer without a record is the end, as the contract says.
    if (got <= sizeof(std::uint64_t)) return kErrorHandleEof;
    returned = got;
    return 0;
  }

  std::uint32_t QueryRootReference(std::uint64_t& reference) override {
    // Asking for no access rights is enough to read the folder's identity, and CreateFileW opens a
    // folder only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE root = ::CreateFileW(m_root.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (root == INVALID_HANDLE_VALUE) return ::GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(root, &info) != 0;
    // Taken before CloseHandle, which may overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    ::CloseHandle(root);
    if (!ok) return error;
    // Widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined: high 1
    // and low 5 give 0x100000005.
    reference = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return 0;
  }

  std::uint32_t QueryFileFacts(std::uint64_t reference, FileFacts& out) override {
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(reference);
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so the attribute test below can refuse it
    // instead of reporting its target's size.
    HANDLE file = ::OpenFileById(m_volume, &id, FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // Both codes can mean that the reference no longer names a file; the caller then gets the
      // same answer as for a folder or a link.
      return error == ERROR_INVALID_PARAMETER || error == ERROR_FILE_NOT_FOUND ? kErrorNotARegularFile : error;
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    const bool ok = ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
                    ::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (!ok) return error;
    if (standard.Directory || (basic.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
      return kErrorNotARegularFile;
    out.size = standard.EndOfFile.QuadPart;
    // Seconds are rounded down, so nanoseconds stay non-negative: one tick before 1970 gives -1 s
    // and 999999900 ns.
    FromFileTime(basic.LastWriteTime.LowPart, static_cast<std::uint32_t>(basic.LastWriteTime.HighPart),
                 out.modifiedSeconds, out.modifiedNanoseconds);
    return 0;
  }

 private:
  std::uint32_t Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) {
    DWORD got = 0;
    if (!::DeviceIoControl(m_volume, code, const_cast<void*>(in), inSize, out, outSize, &got, nullptr))
      return ::GetLastError();
    return 0;
  }

  HANDLE m_volume;
  std::wstring m_root;  // "C:\", for the root's reference
};

// The change journal through the handle: a volume that cannot answer it at all (not NTFS after
// all, or a system that does not implement it, such as Wine) counts as one that cannot be opened,
// and its drive is walked. The states the enumerator handles itself (no journal yet, one being
// deleted) pass.
std::unique_ptr<IVolumeJournal> OpenJournal(HANDLE volume, const std::wstring& device,
                                            std::uint32_t& error) {
  USN_JOURNAL_DATA probe{};
  DWORD got = 0;
  if (!::DeviceIoControl(volume, FSCTL_QUERY_USN_JOURNAL, nullptr, 0, &probe, sizeof probe, &got, nullptr)) {
    const DWORD probeError = ::GetLastError();
    if (probeError != ERROR_JOURNAL_NOT_ACTIVE && probeError != ERROR_JOURNAL_DELETE_IN_PROGRESS) {
      ::CloseHandle(volume);
      error = probeError ? probeError : kErrorOpenFailed;
      return nullptr;
    }
  }
  return std::make_unique<WindowsVolumeJournal>(volume, device.substr(4) + L"\\");
}

// The volume is read raw first: the boot sector, $MFT's runs from its first record and then the
// table in large reads, parsed by the same code as on Linux, with every file's size and time from
// its record. Only where that is refused (the bytes are no NTFS volume this code can read, or the
// device will not be read that way) is the change journal asked, which creates a journal on a
// volume that has none: that journal stays on the user's volume, so it is made only when the
// table cannot be had otherwise.
std::unique_ptr<IVolumeJournal> Open(const std::string& source, const Drive* drive, std::uint32_t& error,
                                     std::wstring* why) {
  error = 0;
  if (why) why->clear();
  const std::wstring device = FromFsBytes(source);  // "\\.\C:"
  if (device.size() != 6 || device.rfind(L"\\\\.\\", 0) != 0 || device[5] != L':') {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  HANDLE volume = ntfs::OpenVolumeForReading(device);
  if (volume == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    if (error == 0) error = kErrorOpenFailed;
    return nullptr;
  }
  HANDLE raw = INVALID_HANDLE_VALUE;
  if (::DuplicateHandle(::GetCurrentProcess(), volume, ::GetCurrentProcess(), &raw, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
    std::uint32_t rawError = 0;
    std::unique_ptr<ntfs::TableJournal> table =
        ntfs::OpenRawTable(ntfs::DeviceOnVolumeHandle(raw, device), rawError);
    if (table) {
      ::CloseHandle(volume);
      if (drive) {
        const std::wstring root = device.substr(4) + L"\\";
        std::wstring differs = ntfs::NotTheDrivesVolume(root, table->Names());
        if (!differs.empty()) {
          error = kErrorNotTheMountedVolume;
          if (why) *why = std::move(differs);
          return nullptr;
        }
      }
      return table;
    }
  }
  return OpenJournal(volume, device, error);
}

}  // namespace

std::unique_ptr<IVolumeJournal> OpenNtfsVolumeJournal(const std::string& source, std::uint32_t& error) {
  return Open(source, nullptr, error, nullptr);
}

// "\\.\C:" is the volume under drive C:, but the drive need not show that volume's root (a
// drive made with subst, a folder given a letter): the raw table is checked against the drive.
std::unique_ptr<IVolumeJournal> OpenMountedNtfsVolumeJournal(const Drive& drive, std::uint32_t& error,
                                                             std::wstring& why) {
  return Open(drive.source, &drive, error, &why);
}

}  // namespace platform
