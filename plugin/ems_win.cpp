/*
 * Allocates the blocks that pass to the host from one private heap and fills the host's records
 * with them. The heap appears on first use and lives until ReleasePluginHeap destroys it with
 * whatever is left in it. Functions that need several blocks free those already made when a later
 * one fails. The heap handle and the test counter are globals without a lock around them.
 */
#include "plugin/ems_win.h"

#include <cstring>
#include <new>
#include <utility>

namespace vorn {

namespace {

// A heap of our own, so that ems_free can tell our blocks from anything else.
HANDLE Heap = nullptr;
// Set to 2, two calls succeed and count it down to 0; from then on every call fails until it is
// set again.
int AllocationsBeforeFailure = -1;

// Frees a block not yet handed to the host when the scope is left by an exception.
class TPendingBlock {
public:
    explicit TPendingBlock(void* block) : FBlock(block) {}
    ~TPendingBlock() { PluginFree(FBlock); }
    TPendingBlock(const TPendingBlock&) = delete;
    TPendingBlock& operator=(const TPendingBlock&) = delete;
    // Leaves null behind, which the destructor's PluginFree accepts as nothing to do.
    template <typename T> T* Release() { return static_cast<T*>(std::exchange(FBlock, nullptr)); }

private:
    void* FBlock;
};

HANDLE PluginHeap() {
    if (!Heap)
        Heap = HeapCreate(0, 0, 0);
    return Heap;
}

} // namespace

void* PluginAlloc(std::size_t size) {
    if (AllocationsBeforeFailure == 0)
        throw std::bad_alloc();
    if (AllocationsBeforeFailure > 0)
        --AllocationsBeforeFailure;
    const HANDLE heap = PluginHeap();
    void* block = heap ? HeapAlloc(heap, HEAP_ZERO_MEMORY, size == 0 ? 1 : size) : nullptr;
    if (!block)
        throw std::bad_alloc();
    return block;
}

bool PluginFree(void* block) {
    if (!block)
        return true;
    const HANDLE heap = PluginHeap();
    // HeapValidate tells whether the block belongs to this heap, so a foreign pointer never
    // reaches HeapFree.
    if (!heap || !HeapValidate(heap, 0, block))
        return false;
    return HeapFree(heap, 0, block) != FALSE;
}

char* NewHostString(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* block = static_cast<char*>(PluginAlloc(size));
    std::memcpy(block, text, size);
    return block;
}

TMimeTypeRec* NewMimeType(const char* type, const char* subtype) {
    auto* rec = static_cast<TMimeTypeRec*>(PluginAlloc(sizeof(TMimeTypeRec)));
    try {
        rec->Version = 4;
        rec->MimeVersion = NewHostString("1.0");
        rec->Type = NewHostString(type);
        rec->Subtype = NewHostString(subtype);
    } catch (...) {
        // The record starts zeroed, so strings not yet made are null and harmless to free. Subtype
        // is allocated last and can't exist here.
        PluginFree(rec->Type);
        PluginFree(rec->MimeVersion);
        PluginFree(rec);
        throw;
    }
    return rec;
}

void ReleasePluginHeap() {
    if (Heap)
        HeapDestroy(Heap);
    Heap = nullptr;
}

HICON* NewIconHolder(HICON icon) {
    auto* holder = static_cast<HICON*>(PluginAlloc(sizeof(HICON)));
    *holder = icon;
    return holder;
}

void StorePluginInfo(TPluginInfoRec& info, const char* description, HICON icon) {
    TPendingBlock text(NewHostString(description));
    TPendingBlock holder(NewIconHolder(icon));
    // Nothing from here on can raise, so the record gets both blocks or neither.
    info.Description = text.Release<char>();
    info.Icon = holder.Release<HICON>();
}

void StoreTranslatorInfo(TTranslatorRec& translator, const char* name, HICON icon) {
    TPendingBlock text(NewHostString(name));
    TPendingBlock holder(NewIconHolder(icon));
    translator.Name = text.Release<char>();
    translator.Icon = holder.Release<HICON>();
}

void FailPluginAllocAfter(int calls) {
    AllocationsBeforeFailure = calls;
}

std::size_t PluginBlocksInUse() {
    if (!Heap)
        return 0;
    std::size_t count = 0;
    PROCESS_HEAP_ENTRY entry{};
    // A zeroed entry starts the walk; only busy entries are allocated blocks.
    while (HeapWalk(Heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            ++count;
    return count;
}

} // namespace vorn
