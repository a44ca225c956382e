// The memory callbacks behave like a file: reads stop at the end, writes past
// the end extend the buffer, and a seek may go anywhere at or before the end.

#include "platform/ZipMemoryIo.h"

#include "platform/DigestedFile.h"

#include <algorithm>
#include <cstring>

namespace Platform::ZipDetail {
namespace {

MemoryFile& FileOf(voidpf opaque) { return *static_cast<MemoryFile*>(opaque); }

uint64_t SizeOf(const MemoryFile& file)
{
    if (file.readFile)
        return file.readFile->Size();
    return file.writeData ? file.writeData->size() : file.readSize;
}

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf opaque, voidpf, void* buffer, uLong size)
{
    MemoryFile& file = FileOf(opaque);
    const uint64_t total = SizeOf(file);
    if (file.position >= total)
        return 0;
    const uint64_t count = std::min<uint64_t>(size, total - file.position);
    // Bytes the file no longer holds as digested read as none: minizip
    // then fails, and the reader asks the file why.
    if (file.readFile) {
        if (!file.readFile->Read(file.position, buffer, size_t(count)))
            return 0;
        file.position += count;
        return uLong(count);
    }
    const uint8_t* source = file.writeData ? file.writeData->data() : file.readData;
    std::memcpy(buffer, source + file.position, count);
    file.position += count;
    return uLong(count);
}

uLong ZCALLBACK WriteMemory(voidpf opaque, voidpf, const void* buffer, uLong size)
{
    MemoryFile& file = FileOf(opaque);
    if (!file.writeData)
        return 0;
    std::vector<uint8_t>& data = *file.writeData;
    if (file.position + size > data.size())
        data.resize(file.position + size);
    std::memcpy(data.data() + file.position, buffer, size);
    file.position += size;
    return size;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf opaque, voidpf) { return FileOf(opaque).position; }

long ZCALLBACK SeekMemory(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    MemoryFile& file = FileOf(opaque);
    const uint64_t total = SizeOf(file);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file.position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
    }
    // minizip passes negative offsets from the end as wrapped unsigned values.
    const uint64_t target = base + offset;
    if (target > total)
        return -1;
    file.position = target;
    return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

} // namespace

zlib_filefunc64_def MemoryFileFunctions(MemoryFile& file)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorMemory;
    functions.opaque = &file;
    return functions;
}

} // namespace Platform::ZipDetail
