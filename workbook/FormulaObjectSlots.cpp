#include "workbook/FormulaObjectSlots.h"

#include "foundation/AsanPoison.h"
#include "foundation/ChunkSource.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace WbLib {

namespace {

constexpr std::uint32_t kSlotsPerBlock =
    static_cast<std::uint32_t>(Utils::CChunkSource::kChunkBytes / CFormulaObjectSlots::kSlotBytes);
// Every place in a block has a handle, and few handles are skipped.
static_assert(kSlotsPerBlock <= (std::uint32_t{1} << CFormulaObjectSlots::kBlockBits) &&
              2 * kSlotsPerBlock > (std::uint32_t{1} << CFormulaObjectSlots::kBlockBits));

} // namespace

std::uint32_t CFormulaObjectSlots::Take()
{
    if (s_freed != NoHandle) {
        const std::uint32_t handle = s_freed;
        void* slot = At(handle);
        Utils::UnpoisonMemory(slot, kSlotBytes);
        std::memcpy(&s_freed, slot, sizeof s_freed);
        return handle;
    }
    // The places a block has no room for are passed over.
    if ((s_fresh & kBlockMask) >= kSlotsPerBlock)
        s_fresh = (s_fresh | kBlockMask) + 1;
    if (s_fresh > MaxHandle)
        throw std::bad_alloc();
    const std::uint32_t handle = s_fresh;
    if ((handle >> kBlockBits) == s_blockCount) {
        if (s_blockCount == s_blockCapacity) {
            const std::uint32_t capacity = std::max<std::uint32_t>(16, s_blockCapacity * 2);
            auto** blocks = new unsigned char*[capacity];
            auto** sideWords = new (std::nothrow) std::uint32_t*[capacity]();
            if (!sideWords) {
                delete[] blocks;
                throw std::bad_alloc();
            }
            std::copy(s_blocks, s_blocks + s_blockCount, blocks);
            std::copy(s_sideWords, s_sideWords + s_blockCount, sideWords);
            // The old tables go only once the new ones are in place.
            delete[] std::exchange(s_blocks, blocks);
            delete[] std::exchange(s_sideWords, sideWords);
            s_blockCapacity = capacity;
        }
        auto* block = static_cast<unsigned char*>(Utils::CChunkSource::Shared().Take());
        // Slots not handed out yet are out of bounds.
        Utils::PoisonMemory(block, Utils::CChunkSource::kChunkBytes);
        s_blocks[s_blockCount++] = block;
    }
    ++s_fresh;
    Utils::UnpoisonMemory(At(handle), kSlotBytes);
    return handle;
}

void CFormulaObjectSlots::ReserveSideWord(std::uint32_t handle)
{
    std::uint32_t*& words = s_sideWords[handle >> kBlockBits];
    if (!words) {
        words = new std::uint32_t[kSlotsPerBlock];
        std::fill(words, words + kSlotsPerBlock, NoSideWord);
    }
}

void CFormulaObjectSlots::SetSideWord(std::uint32_t handle, std::uint32_t word)
{
    ReserveSideWord(handle);
    s_sideWords[handle >> kBlockBits][handle & kBlockMask] = word;
}

void CFormulaObjectSlots::Give(std::uint32_t handle) noexcept
{
    if (handle == NoHandle)
        return;
    void* slot = At(handle);
    std::memcpy(slot, &s_freed, sizeof s_freed);
    s_freed = handle;
    // A freed object is out of bounds until handed out again.
    Utils::PoisonMemory(slot, kSlotBytes);
}

} // namespace WbLib
