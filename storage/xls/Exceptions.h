#pragma once
// The BIFF8 reader's exceptions, thrown by value. The load and save drivers
// turn them into the storage's error texts.

#include <cstdint>
#include <exception>

namespace Xls::Exceptions {

// The common base, so that a caller can catch every reader failure at once.
class CException : public std::exception {
public:
    const char* what() const noexcept override { return "BIFF8 reader error"; }
};

// A mandatory record is not where the grammar wants it.
class CInvalidRecord : public CException {
public:
    CInvalidRecord(std::uint16_t lastId, std::uint16_t expectedId, std::uint32_t position)
        : m_lastId(lastId), m_expectedId(expectedId), m_position(position)
    {
    }
    // The id of the substream's last record, 0xFFFF when it holds none.
    std::uint16_t LastId() const noexcept { return m_lastId; }
    std::uint16_t ExpectedId() const noexcept { return m_expectedId; }
    std::uint32_t Position() const noexcept { return m_position; }
    const char* what() const noexcept override { return "Invalid record"; }

private:
    std::uint16_t m_lastId;
    std::uint16_t m_expectedId;
    std::uint32_t m_position;
};

// A record or group occurs fewer or more times than the grammar allows.
class CInvalidRepetition : public CException {
public:
    const char* what() const noexcept override { return "Invalid repetition"; }
};

// The substream ended before the sought record.
class CRecordNotFound : public CException {
public:
    explicit CRecordNotFound(std::uint16_t id) : m_id(id) {}
    std::uint16_t Id() const noexcept { return m_id; }
    const char* what() const noexcept override { return "Record not found"; }

private:
    std::uint16_t m_id;
};

// Record data runs on, but the next record is no continuation.
class CMissedContinueRecord : public CException {
public:
    const char* what() const noexcept override { return "Continue record is missed."; }
};

// The data ends inside a record: the stream, or the record's own body.
class CUnexpectedEndOfData : public CException {
public:
    const char* what() const noexcept override { return "Unexpected end of data"; }
};

// The globals substream lists no sheet the program can load.
class CMissedBoundSheetRecord : public CException {
public:
    const char* what() const noexcept override { return "BoundSheet record is missed"; }
};

} // namespace Xls::Exceptions
