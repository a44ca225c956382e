// Reading and writing the compound-file format through libgsf. The bytes
// have passed CheckCompoundBytes before libgsf sees them.

#include "platform/CodePage.h"
#include "platform/CompoundTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

namespace Platform::CompoundDetail {
namespace {

void EnsureGsf()
{
    static const bool initialised = (gsf_init(), true);
    (void)initialised;
}

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// A stream's bytes in pieces that libgsf hands over in place (a run of
// adjacent sectors points into the file's bytes): each is copied once, and
// the stream's buffer is never cleared first.
void ReadStream(GsfInput* input, Node& node, const uint8_t* lendFrom, const uint8_t* lendTo)
{
    constexpr size_t PieceBytes = size_t{1} << 20;
    const auto size = static_cast<size_t>(gsf_input_size(input));
    if (lendFrom && size > 0) {
        // The whole stream in one read: in place when its sectors are adjacent.
        const guint8* data = gsf_input_read(input, size, nullptr);
        if (!data)
            ThrowCorrupt("a stream cannot be read");
        if (data >= lendFrom && data < lendTo && static_cast<size_t>(lendTo - data) >= size) {
            node.lent = data;
            node.lentSize = size;
        } else {
            node.bytes.assign(data, data + size);
        }
        return;
    }
    auto& bytes = node.bytes;
    bytes.clear();
    bytes.reserve(size);
    while (bytes.size() < size) {
        const size_t piece = std::min(PieceBytes, size - bytes.size());
        const guint8* data = gsf_input_read(input, piece, nullptr);
        if (!data)
            ThrowCorrupt("a stream cannot be read");
        bytes.insert(bytes.end(), data, data + piece);
    }
}

void ReadStorage(GsfInfile* infile, Node& storage, const uint8_t* lendFrom, const uint8_t* lendTo)
{
    storage.isStorage = true;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(infile), storage.clsid.data());
    const int count = gsf_infile_num_children(infile);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(infile, i);
        GObjectPtr<GsfInput> input(gsf_infile_child_by_index(infile, i));
        if (!name || !input)
            ThrowCorrupt("an element cannot be read");
        auto child = NewNode(DecodeCodePage(name, kUtf8CodePage), false);
        GsfInfile* sub = GSF_IS_INFILE(input.get()) ? GSF_INFILE(input.get()) : nullptr;
        if (sub && gsf_infile_num_children(sub) >= 0) {
            ReadStorage(sub, *child, lendFrom, lendTo);
        } else {
            ReadStream(input.get(), *child, lendFrom, lendTo);
        }
        storage.children.push_back(std::move(child));
    }
    SortChildren(storage);
}

// A write to the file failed: the system's reason goes with it when it gave
// one, so that a full disk says "No space left on device".
[[noreturn]] void FailWriting(const std::string& what)
{
    const int error = errno;
    throw CompoundError(CompoundErrorCode::FileError, error != 0 ? what + ": " + std::strerror(error) : what);
}

// A stream made as the file is written, through libgsf's output for it.
// libgsf holds a stream's first bytes until it passes the size of the
// small streams, then writes them and all that follow to one run of the
// file from where the file stood: from then on the file has every byte, and
// reads take them from there. Before that, the outlet's own copy answers.
class CGsfOutlet final : public StreamOutlet {
public:
    CGsfOutlet(GsfOutput* output, GsfOutput* sink, FILE* file, int descriptor)
        : m_output(output), m_sink(sink), m_file(file), m_descriptor(descriptor)
    {
    }
    uint64_t Size() const override { return m_size; }

    void Write(uint64_t position, const uint8_t* data, size_t count) override
    {
        static const uint8_t zeros[4096] = {};
        while (position > m_size) {
            // A write past the end fills the gap with zeros first.
            const size_t gap = static_cast<size_t>(std::min<uint64_t>(position - m_size, sizeof zeros));
            Write(m_size, zeros, gap);
        }
        if (count == 0)
            return;
        const uint64_t end = position + count;
        if (!m_inFile) {
            if (end < kSmallStreamBytes) {
                if (m_head.size() < end)
                    m_head.resize(static_cast<size_t>(end));
                std::copy(data, data + count, m_head.begin() + static_cast<std::ptrdiff_t>(position));
            } else {
                // This write moves the stream into the file, at the
                // file's present end.
                m_start = static_cast<uint64_t>(gsf_output_tell(m_sink));
                m_inFile = true;
                m_head = {};
            }
        }
        if (position != static_cast<uint64_t>(gsf_output_tell(m_output)))
            Seek(position);
        if (!gsf_output_write(m_output, count, data))
            Fail();
        m_size = std::max(m_size, end);
    }

    size_t Read(uint64_t position, uint8_t* buffer, size_t count) override
    {
        if (position >= m_size)
            return 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_size - position));
        if (!m_inFile) {
            std::copy(m_head.begin() + static_cast<std::ptrdiff_t>(position),
                      m_head.begin() + static_cast<std::ptrdiff_t>(position + n), buffer);
            return n;
        }
        if (std::fflush(m_file) != 0)
            Fail();
        for (size_t done = 0; done < n;) {
            const ssize_t got = ::pread(m_descriptor, buffer + done, n - done,
                                        static_cast<off_t>(m_start + position + done));
            if (got <= 0)
                Fail();
            done += static_cast<size_t>(got);
        }
        return n;
    }

private:
    // Streams shorter than this go to the file's small-sector stream.
    static constexpr uint64_t kSmallStreamBytes = 4096;
    [[noreturn]] static void Fail() { FailWriting("Cannot write the compound file"); }
    void Seek(uint64_t position)
    {
        if (!gsf_output_seek(m_output, static_cast<gsf_off_t>(position), G_SEEK_SET))
            Fail();
    }

    GsfOutput* m_output;
    GsfOutput* m_sink;
    FILE* m_file;
    int m_descriptor;
    uint64_t m_size = 0;
    bool m_inFile = false;
    uint64_t m_start = 0;
    std::vector<uint8_t> m_head;
};

// The stream made as the file is written, when there is one.
struct CMadeStream {
    const Node* node = nullptr;
    const std::function<void(StreamOutlet&)>* make = nullptr;
    GsfOutput* sink = nullptr;
    FILE* file = nullptr;
    int descriptor = -1;
};

void WriteChildren(GsfOutfile* outfile, const Node& storage, const CMadeStream& made = {})
{
    for (const auto& child : storage.children) {
        const std::string name = EncodeCodePage(child->name, kUtf8CodePage);
        GObjectPtr<GsfOutput> output(gsf_outfile_new_child(outfile, name.c_str(), child->isStorage));
        if (!output)
            throw CompoundError(CompoundErrorCode::FileError, "Cannot write the element '" + name + "'");
        if (child->isStorage) {
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(output.get()), child->clsid.data());
            WriteChildren(GSF_OUTFILE(output.get()), *child, made);
        } else if (child.get() == made.node) {
            CGsfOutlet outlet(output.get(), made.sink, made.file, made.descriptor);
            (*made.make)(outlet);
        } else if (child->Length() != 0 && !gsf_output_write(output.get(), child->Length(), child->Data())) {
            FailWriting("Cannot write the stream '" + name + "'");
        }
        if (!gsf_output_close(output.get()))
            FailWriting("Cannot write the element '" + name + "'");
    }
}

// The sector size when the bytes hold a header with a known sector size and
// end inside a sector; 0 otherwise.
size_t ShortLastSectorSize(const uint8_t* data, size_t size)
{
    if (size < 512)
        return 0;
    const unsigned shift = static_cast<unsigned>(data[0x1E] | data[0x1F] << 8);
    if (shift != 9 && shift != 12)
        return 0;
    const size_t sectorSize = size_t{1} << shift;
    return size > sectorSize && size % sectorSize != 0 ? sectorSize : 0;
}

} // namespace

std::shared_ptr<Node> ReadCompoundBytes(const uint8_t* data, size_t size, bool lend)
{
    // A file whose last sector was cut short reads as if padded with zeros,
    // as other readers take it.
    std::vector<uint8_t> padded;
    const size_t sectorSize = ShortLastSectorSize(data, size);
    if (sectorSize != 0) {
        padded.assign(data, data + size);
        padded.resize((size + sectorSize - 1) / sectorSize * sectorSize, 0);
        data = padded.data();
        size = padded.size();
        lend = false;
    }
    CheckCompoundBytes(data, size);
    EnsureGsf();
    GObjectPtr<GsfInput> input(gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE));
    GError* error = nullptr;
    GObjectPtr<GsfInfile> infile(gsf_infile_msole_new(input.get(), &error));
    if (!infile) {
        const std::string message = error ? error->message : "unknown format";
        if (error)
            g_error_free(error);
        ThrowCorrupt(message);
    }
    auto root = NewNode(u"Root Entry", true);
    ReadStorage(infile.get(), *root, lend ? data : nullptr, lend ? data + size : nullptr);
    return root;
}

void CheckTreeLimits(const Node& root)
{
    size_t count = 1;
    std::vector<std::pair<const Node*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [storage, depth] = pending.back();
        pending.pop_back();
        for (const auto& child : storage->children) {
            if (++count > kMaxElements || depth + 1 > kMaxNesting)
                throw CompoundError(CompoundErrorCode::TooLarge,
                                    "The document holds more than " + std::to_string(kMaxElements - 1) +
                                        " elements or storages nested more than " + std::to_string(kMaxNesting) +
                                        " deep; it could not be opened again");
            if (child->isStorage)
                pending.emplace_back(child.get(), depth + 1);
        }
    }
}

void WriteCompound(const Node& root, const std::function<void(const uint8_t*, size_t)>& take)
{
    CheckTreeLimits(root);
    EnsureGsf();
    GObjectPtr<GsfOutput> sink(gsf_output_memory_new());
    {
        GObjectPtr<GsfOutfile> outfile(gsf_outfile_msole_new(sink.get()));
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.get()), root.clsid.data());
        WriteChildren(outfile.get(), root);
        if (!gsf_output_close(GSF_OUTPUT(outfile.get())))
            throw CompoundError(CompoundErrorCode::FileError, "Cannot write the compound file");
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    take(bytes, static_cast<size_t>(gsf_output_size(sink.get())));
}

void WriteCompoundTo(const Node& root, int descriptor, const Node* made,
                     const std::function<void(StreamOutlet&)>& make)
{
    CheckTreeLimits(root);
    EnsureGsf();
    const auto fail = [] { FailWriting("Cannot write the compound file"); };
    errno = 0;
    // Our own stream over a copy of the descriptor: libgsf drops the result
    // of some of its writes, so the stream's error flag is what tells
    // whether every byte got there.
    const int copy = ::dup(descriptor);
    std::unique_ptr<FILE, int (*)(FILE*)> file(copy >= 0 ? ::fdopen(copy, "wb") : nullptr, &std::fclose);
    if (!file) {
        if (copy >= 0)
            ::close(copy);
        fail();
    }
    {
        GObjectPtr<GsfOutput> sink(gsf_output_stdio_new_FILE("compound file", file.get(), TRUE));
        if (!sink)
            fail();
        GObjectPtr<GsfOutfile> outfile(gsf_outfile_msole_new(sink.get()));
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.get()), root.clsid.data());
        WriteChildren(outfile.get(), root, {made, made ? &make : nullptr, sink.get(), file.get(), descriptor});
        // Closing the root closes its sink as well.
        if (!gsf_output_close(GSF_OUTPUT(outfile.get())))
            fail();
    }
    const bool written = std::ferror(file.get()) == 0 && std::fflush(file.get()) == 0;
    if (std::fclose(file.release()) != 0 || !written)
        fail();
}

std::vector<uint8_t> WriteCompoundBytes(const Node& root)
{
    std::vector<uint8_t> copy;
    WriteCompound(root, [&copy](const uint8_t* bytes, size_t size) { copy.assign(bytes, bytes + size); });
    return copy;
}

} // namespace Platform::CompoundDetail
