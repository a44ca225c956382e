#pragma once
// minizip's file callbacks over bytes in memory: a fixed buffer or a digested
// file read again to read, and a growing buffer to write, all seekable as
// minizip needs.

#include <cstdint>
#include <ioapi.h>
#include <vector>

namespace Platform {
class DigestedFile;
}

namespace Platform::ZipDetail {

struct MemoryFile {
    const uint8_t* readData = nullptr;  // read mode: the archive's bytes
    uint64_t readSize = 0;
    DigestedFile* readFile = nullptr;  // read mode, in place of readData
    std::vector<uint8_t>* writeData = nullptr;  // write mode: the growing archive
    uint64_t position = 0;
};

// Callbacks whose opaque pointer is the MemoryFile; the name minizip passes
// to open is ignored.
zlib_filefunc64_def MemoryFileFunctions(MemoryFile& file);

} // namespace Platform::ZipDetail
