#pragma once
// Where the formula objects of the running program's cells live. A cell
// keeps a 31-bit handle in place of a pointer, which saves eight bytes in
// every cell of a book; the handle finds its object in two loads. Objects
// sit in blocks that never move nor go back, so a handle stays good as long
// as its object lives. A cell owns its formula object alone: a freed
// object's handle is handed out again only after that cell let go of it.
// One thread only, like the model.

#include <cstddef>
#include <cstdint>

namespace WbLib {

class CFormulaObjectSlots {
public:
    // The handle of no object.
    static constexpr std::uint32_t NoHandle = 0;
    // The largest handle a cell can keep.
    static constexpr std::uint32_t MaxHandle = 0x7FFFFFFF;
    static constexpr std::size_t kSlotBytes = 56;

    // Room for one object, never NoHandle; throws std::bad_alloc when no
    // handle or memory is left.
    static std::uint32_t Take();
    // The object at the handle was destroyed: its room serves the next Take.
    static void Give(std::uint32_t handle) noexcept;

    [[gnu::returns_nonnull]] static void* At(std::uint32_t handle) noexcept
    {
        return s_blocks[handle >> kBlockBits] + std::size_t(handle & kBlockMask) * kSlotBytes;
    }

    // A 32-bit word beside each slot, for what its object needs only now
    // and then and has no room for. A block's words are made the first time
    // one of them is written, so that the blocks whose objects never write
    // one carry none. A word outlives its object: its reader tells whether
    // it was written for the object now in the slot.
    static constexpr std::uint32_t NoSideWord = 0xFFFFFFFFu;
    // Makes the room of the handle's word; throws std::bad_alloc, nothing
    // changed, when no memory is left. An owner that must not fail half way
    // makes it before it changes anything.
    static void ReserveSideWord(std::uint32_t handle);
    // Throws as ReserveSideWord does, nothing written; never once reserved.
    static void SetSideWord(std::uint32_t handle, std::uint32_t word);
    static std::uint32_t SideWord(std::uint32_t handle) noexcept
    {
        const std::uint32_t* words = s_sideWords[handle >> kBlockBits];
        return words ? words[handle & kBlockMask] : NoSideWord;
    }

    // A handle is a block's number above kBlockBits bits of a place in the
    // block. A block is one chunk of the shared chunk source, holding as many
    // slots as fit, fewer than its places: the handles of places past its
    // last slot are never handed out.
    static constexpr unsigned kBlockBits = 13;

private:
    static constexpr std::uint32_t kBlockMask = (std::uint32_t{1} << kBlockBits) - 1;

    // Plain pointers and counts, never destroyed: cells destroyed during
    // static destruction still give their objects back.
    static constinit inline unsigned char** s_blocks = nullptr;
    // Each block's side words, null until one is written; as many entries
    // as s_blocks has room for.
    static constinit inline std::uint32_t** s_sideWords = nullptr;
    static constinit inline std::uint32_t s_blockCount = 0;
    static constinit inline std::uint32_t s_blockCapacity = 0;
    // The next handle never handed out, and the first of the freed ones.
    static constinit inline std::uint32_t s_fresh = 1;
    static constinit inline std::uint32_t s_freed = NoHandle;
};

} // namespace WbLib
