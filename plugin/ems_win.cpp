#include "plugin/ems_win.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// A heap of our own, so that ems_free can tell our blocks from anything else.
HANDLE Heap = nullptr;

HANDLE PluginHeap() {
    if (!Heap)
        Heap = HeapCreate(0, 0, 0);
    return Heap;
}

} // namespace

void* PluginAlloc(std::size_t size) {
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

} // namespace vorn
