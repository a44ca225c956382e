/*
 * Decodes a value in a single pass that either replaces an entity at an ampersand or copies the
 * run up to the next one; the one-argument form does this into the shared buffer.
 */
#include "storage/xml/lib/Entities.h"

#include <cstring>
#include <string_view>

namespace XmlLib {

char DecodeBuffer[DecodeBufferSize];

Utils::CStringRef DecodeEntities(Utils::CStringRef text, char* buffer, size_t capacity)
{
    const auto length = static_cast<size_t>(text.Length());
    // Each entity shrinks to one byte, so the output never outgrows the input and this single
    // check covers every write: a capacity of 8 takes 7 bytes plus the NUL.
    if (!buffer || capacity <= length)
        return {};
    struct Entity {
        std::string_view text;
        char byte;
    };
    // Tried in this order; the first that matches wins.
    static constexpr Entity entities[] = {
        {"&quot;", '"'}, {"&circ;", '^'}, {"&tilde;", '~'}, {"&apos;", '\''},
        {"&amp;", '&'},  {"&lt;", '<'},   {"&gt;", '>'},
    };
    const std::string_view in = text.View();
    size_t out = 0;
    for (size_t i = 0; i < length;) {
        if (in[i] == '&') {
            bool replaced = false;
            for (const Entity& entity : entities) {
                if (in.substr(i, entity.text.size()) == entity.text) {
                    buffer[out++] = entity.byte;
                    // Decoded bytes are not scanned again: "&amp;lt;" becomes "&lt;", not "<".
                    i += entity.text.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        // Copy the run up to the next ampersand in one go.
        const size_t next = in.find('&', i + 1);
        // Searching from i + 1 copies an unmatched ampersand as text and keeps the loop advancing.
        const size_t end = next == std::string_view::npos ? length : next;
        std::memcpy(buffer + out, in.data() + i, end - i);
        out += end - i;
        i = end;
    }
    buffer[out] = '\0';
    return Utils::CStringRef(buffer, static_cast<int32_t>(out));
}

Utils::CStringRef DecodeEntities(Utils::CStringRef text) { return DecodeEntities(text, DecodeBuffer, DecodeBufferSize); }

} // namespace XmlLib
