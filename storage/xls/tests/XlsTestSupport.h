/*
 * Gives record tests their input and lets them look at the result. Bytes are put together with
 * PutU16, PutU32, Record and Join, or read from a committed book by FixtureWorkbook, then handed
 * to a CMemoryStream, whose wrapper the code under test reads or writes. Contents then returns the
 * whole stream for comparison.
 */
#pragma once
// Shared helpers of the BIFF8 record tests: streams in memory, records
// assembled byte by byte, and the committed fixtures.

#include "platform/CompoundFile.h"
#include "storage/xls/StreamWrapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace XlsTesting {

using Bytes = std::vector<std::uint8_t>;

// A stream in a compound document in memory, with a wrapper over it.
class CMemoryStream {
public:
    explicit CMemoryStream(const Bytes& bytes = {})
        : m_root(Platform::CompoundFile::Create().Root()), m_stream(m_root.CreateStream(u"Workbook"))
    {
        m_stream.Write(bytes.data(), bytes.size());
        // The write leaves the position at the end, so it goes back to 0 before the wrapper is
        // made and a first read starts at byte 0.
        m_stream.Seek(0);
        m_wrapper = std::make_unique<Xls::CComStreamWrapper>(m_stream);
    }
    Xls::CComStreamWrapper& Wrapper() { return *m_wrapper; }
    Bytes Contents()
    {
        Bytes bytes(m_stream.Size());
        // The position is put back after the read, so a test can look at the bytes midway without
        // disturbing the wrapper's place.
        const std::uint64_t position = m_stream.Position();
        m_stream.Seek(0);
        m_stream.Read(bytes.data(), bytes.size());
        m_stream.Seek(position);
        return bytes;
    }

private:
    // Declared before m_stream, whose initializer creates the stream in it.
    Platform::CompoundStorage m_root;
    Platform::CompoundStream m_stream;
    std::unique_ptr<Xls::CComStreamWrapper> m_wrapper;
};

inline void PutU16(Bytes& bytes, std::uint16_t value)
{
    // Low byte first: 0x0809 becomes 09 08.
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(Bytes& bytes, std::uint32_t value)
{
    PutU16(bytes, static_cast<std::uint16_t>(value));
    PutU16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// One record: id, size and body.
inline Bytes Record(std::uint16_t id, const Bytes& body = {})
{
    Bytes bytes;
    PutU16(bytes, id);
    // The size field has 16 bits, so a body must stay under 65,536 bytes.
    PutU16(bytes, static_cast<std::uint16_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline std::string FixturePath(const std::string& name)
{
    const char* root = std::getenv("BRINDLE_TEST_DATA");
    return std::string(root ? root : "storage/xls/tests/data") + "/fixtures/" + name;
}

// The "Workbook" stream of a committed fixture.
inline Bytes FixtureWorkbook(const std::string& name)
{
    const Platform::CompoundFile file = Platform::CompoundFile::Open(FixturePath(name), Platform::CompoundAccess::Read);
    Platform::CompoundStream stream = file.Root().OpenStream(u"Workbook", Platform::CompoundAccess::Read);
    Bytes bytes(stream.Size());
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

} // namespace XlsTesting
