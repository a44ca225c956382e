// libFuzzer entry: any bytes as a packed book, loaded through the book's
// stream load with the XML storage. A bad document must end in the load's
// own failure (shown in the quiet message box); anything else escaping, a
// crash or a hang is a finding.

#include "storage/xml/book/Storage.h"

#include "foundation/Stream.h"
#include "model/Application.h"
#include "model/Book.h"
#include "workbook/Factory.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace book_fuzz_detail {

class CQuietApplication : public Spreadsheet::Application {
public:
    int ShowMsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
};

class CBytesStream : public Spreadsheet::Stream, public Spreadsheet::ReadableStream {
public:
    CBytesStream(const uint8_t* data, size_t size) : Spreadsheet::Stream(u"fuzz"), m_data(data), m_size(size) {}
    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::ReadableStream::TypeId())
            return static_cast<const Spreadsheet::ReadableStream*>(this);
        return Spreadsheet::Stream::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::ReadableStream::TypeId())
            return static_cast<Spreadsheet::ReadableStream*>(this);
        return Spreadsheet::Stream::Cast(typeId);
    }
    std::size_t Read(std::size_t size, void* buffer) override
    {
        const std::size_t count = std::min(size, m_size - m_position);
        std::memcpy(buffer, m_data + m_position, count);
        m_position += count;
        return count;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

Spreadsheet::Application& FuzzApplication()
{
    static Spreadsheet::Application* app = [] {
        auto* created = new CQuietApplication;
        Spreadsheet::Application::SetInstance(created);
        created->Release();
        created->SetFactory(Spreadsheet::MakeShared<WbLib::CFactory>());
        created->SetChangeTracking(true);
        XmlStorage::Register(*created);
        return created;
    }();
    return *app;
}

} // namespace book_fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Spreadsheet::Application& app = book_fuzz_detail::FuzzApplication();
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(app.GetFactory().CreateBook());
    book_fuzz_detail::CBytesStream stream(data, size);
    book->LoadFromStream(stream, u".xml", u"Packed");
    return 0;
}
