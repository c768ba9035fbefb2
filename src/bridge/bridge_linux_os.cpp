/*
 * Provides the operating system services of the bridge on Linux. A class GUID selects a folder
 * whose entries stand for devices: the folder is listed once, an index is turned into a path, and
 * the path is opened and locked. A device handle is the file descriptor plus one, so that 0 can
 * mean no device, and the methods that use a handle subtract the one again. A list belongs to the
 * caller until close_interface_list frees it.
 */
#include "bridge/bridge_linux_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The member names of one class folder, sorted, and the folder itself.
struct SQvLinuxInterfaceList
{
    // Allocated by scandir, the array as well as each element, so both have to be freed.
    struct dirent **entries;
    int count;
    char folder[QV_BRIDGE_DETAIL_BYTES];
};

int skip_dot_entries(const struct dirent *entry)
{
    // Nonzero keeps an entry. Other names that begin with a dot are kept and count as devices.
    return std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
}

// Byte order of the names: the same on every machine, whatever the locale.
int compare_names(const struct dirent **a, const struct dirent **b)
{
    // This order decides which device qv_init tries first: "dev10" comes before "dev2".
    return std::strcmp((*a)->d_name, (*b)->d_name);
}

CQvBridgeLinuxOs s_linux_os;  // constant-initialised, trivially destructible

}  // namespace

CQvBridgeOs &qv_bridge_os_layer() noexcept
{
    return s_linux_os;
}

void *CQvBridgeLinuxOs::open_interface_list(const GUID &class_guid) noexcept
{
    // Taken from the environment only for ordinary processes: a set-user-ID
    // program using the library keeps the fixed folder.
    const char *base = secure_getenv(QV_BRIDGE_DEVICE_DIR_ENV);
    // An empty variable counts as unset; otherwise the folder would be looked for directly under
    // the root.
    if (base == nullptr || *base == '\0')
        base = QV_BRIDGE_DEVICE_DIR;

    auto *list = static_cast<SQvLinuxInterfaceList *>(std::calloc(1, sizeof(SQvLinuxInterfaceList)));
    if (list == nullptr)
        return nullptr;
    // The hex digits are lower case and zero-padded, and the folder must be spelled that way: a
    // Data1 of 0x1A2B becomes "00001a2b".
    const int written = std::snprintf(
        list->folder, sizeof list->folder, "%s/%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", base,
        static_cast<unsigned>(class_guid.Data1), static_cast<unsigned>(class_guid.Data2),
        static_cast<unsigned>(class_guid.Data3), class_guid.Data4[0], class_guid.Data4[1], class_guid.Data4[2],
        class_guid.Data4[3], class_guid.Data4[4], class_guid.Data4[5], class_guid.Data4[6], class_guid.Data4[7]);
    // snprintf returns the length it needed, so a value of at least the buffer size means the path
    // was cut off and might name a different folder.
    if (written < 0 || static_cast<size_t>(written) >= sizeof list->folder) {
        std::free(list);
        return nullptr;
    }
    list->count = scandir(list->folder, &list->entries, skip_dot_entries, compare_names);
    // A folder that cannot be read fails here, while an empty one gives a valid list with count 0.
    if (list->count < 0) {
        std::free(list);
        return nullptr;
    }
    return list;
}

bool CQvBridgeLinuxOs::has_interface(void *list, uint32_t index) noexcept
{
    const auto *interfaces = static_cast<const SQvLinuxInterfaceList *>(list);
    // open_interface_list never returns a list with a negative count, so the cast keeps the value.
    return interfaces != nullptr && index < static_cast<uint32_t>(interfaces->count);
}

bool CQvBridgeLinuxOs::interface_path(void *list, uint32_t index, char *path, uint32_t size) noexcept
{
    if (!has_interface(list, index) || path == nullptr || size == 0)
        return false;
    const auto *interfaces = static_cast<const SQvLinuxInterfaceList *>(list);
    const int written = std::snprintf(path, size, "%s/%s", interfaces->folder, interfaces->entries[index]->d_name);
    // A path that was cut short is reported as a failure, which ends the search in qv_init.
    return written >= 0 && static_cast<uint32_t>(written) < size;
}

void CQvBridgeLinuxOs::close_interface_list(void *list) noexcept
{
    auto *interfaces = static_cast<SQvLinuxInterfaceList *>(list);
    if (interfaces == nullptr)
        return;
    for (int i = 0; i < interfaces->count; ++i)
        std::free(interfaces->entries[i]);
    std::free(interfaces->entries);
    std::free(interfaces);
}

intptr_t CQvBridgeLinuxOs::open_device(const char *path) noexcept
{
    // No O_CREAT: a wrong path stays a failure instead of becoming a file.
    const int fd = open(path, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 0;
    // LOCK_NB makes a device in use fail at once instead of blocking the caller. The lock is
    // advisory: it holds off only those who also call flock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return 0;
    }
    // Descriptor 0 is valid and becomes handle 1, so it is not mistaken for a failure.
    return static_cast<intptr_t>(fd) + 1;
}

bool CQvBridgeLinuxOs::device_io_control(intptr_t device, uint32_t code, const void *in, uint32_t in_len, void *out,
                                         uint32_t out_len) noexcept
{
    if (device <= 0)
        return false;
    // ioctl takes a single argument, so both buffers and their lengths travel in one descriptor.
    SQvBridgeIoctlDescriptor descriptor;
    descriptor.in_ptr = reinterpret_cast<uintptr_t>(in);
    descriptor.in_len = in_len;
    descriptor.out_ptr = reinterpret_cast<uintptr_t>(out);
    descriptor.out_len = out_len;
    return ioctl(static_cast<int>(device - 1), static_cast<unsigned long>(code), &descriptor) != -1;
}

void CQvBridgeLinuxOs::close_device(intptr_t device) noexcept
{
    if (device > 0)
        close(static_cast<int>(device - 1));  // also drops the lock
}

bool CQvBridgeLinuxOs::device_present(intptr_t device, const char *path) noexcept
{
    if (device <= 0 || path == nullptr)
        return false;
    struct stat opened = {};
    struct stat named = {};
    if (fstat(static_cast<int>(device - 1), &opened) != 0 || stat(path, &named) != 0)
        return false;
    // Compares identity, not names: if the entry was removed and created again, the path leads to
    // another inode and the device counts as gone.
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void *CQvBridgeLinuxOs::allocate(size_t size) noexcept
{
    // calloc may return null for size 0, which callers would take for lack of memory, so at least
    // one byte is requested. The zeroing is needed by qv_read_regs in mode 0.
    return std::calloc(1, size != 0 ? size : 1);
}

void CQvBridgeLinuxOs::release(void *block) noexcept
{
    std::free(block);
}
