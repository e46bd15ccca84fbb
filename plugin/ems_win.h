// The host's EMS records as the 32-bit host lays them out, and the plug-in's allocator.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

struct TMimeTypeRec {
    std::int32_t Version; // 4
    char* MimeVersion;    // "1.0"
    char* Type;           // e.g. "text"
    char* Subtype;        // e.g. "plain"
    std::int32_t Reserved[3];
};

// A MIME type record of the host's own, "type/subtype" with MIME version 1.0, for the messages
// a host (the reference host, the tests) hands over. It points into itself, so it is not copied.
struct TMimeText {
    explicit TMimeText(const std::string& mimeType = "text/plain") {
        const auto slash = mimeType.find('/');
        Type = mimeType.substr(0, slash);
        Subtype = slash == std::string::npos ? std::string() : mimeType.substr(slash + 1);
        Rec.Version = 4;
        Rec.MimeVersion = MimeVersion;
        Rec.Type = Type.data();
        Rec.Subtype = Subtype.data();
    }
    TMimeText(const TMimeText&) = delete;
    TMimeText& operator=(const TMimeText&) = delete;

    char MimeVersion[4] = "1.0";
    std::string Type, Subtype;
    TMimeTypeRec Rec{};
};

struct TPluginInfoRec {
    std::int32_t Reserved0;
    std::int32_t TranslatorCount;
    std::int32_t Reserved8;
    std::int32_t Reserved12;
    char* Description;
    std::int32_t PluginId;
    HICON* Icon;
};

struct TTranslatorRec {
    std::int32_t Reserved0;
    std::int32_t Id;
    std::int32_t Kind;
    std::int32_t Flags;
    char* Name;
    HICON* Icon;
    char* Properties; // "K", "W" or null; the header corrector's charset for this message
};

struct TMessageFileRec {
    std::int32_t Reserved0;
    std::int32_t Request;
    TMimeTypeRec* MimeType;
    std::int32_t Reserved12;
    char* FileName;
};

static_assert(sizeof(void*) == 4, "the host records are those of a 32-bit process");

static_assert(offsetof(TMimeTypeRec, Version) == 0);
static_assert(offsetof(TMimeTypeRec, MimeVersion) == 4);
static_assert(offsetof(TMimeTypeRec, Type) == 8);
static_assert(offsetof(TMimeTypeRec, Subtype) == 12);
static_assert(offsetof(TMimeTypeRec, Reserved) == 16);
static_assert(sizeof(TMimeTypeRec) == 28);

static_assert(offsetof(TPluginInfoRec, Reserved0) == 0);
static_assert(offsetof(TPluginInfoRec, TranslatorCount) == 4);
static_assert(offsetof(TPluginInfoRec, Reserved8) == 8);
static_assert(offsetof(TPluginInfoRec, Reserved12) == 12);
static_assert(offsetof(TPluginInfoRec, Description) == 16);
static_assert(offsetof(TPluginInfoRec, PluginId) == 20);
static_assert(offsetof(TPluginInfoRec, Icon) == 24);
static_assert(sizeof(TPluginInfoRec) == 28);

static_assert(offsetof(TTranslatorRec, Reserved0) == 0);
static_assert(offsetof(TTranslatorRec, Id) == 4);
static_assert(offsetof(TTranslatorRec, Kind) == 8);
static_assert(offsetof(TTranslatorRec, Flags) == 12);
static_assert(offsetof(TTranslatorRec, Name) == 16);
static_assert(offsetof(TTranslatorRec, Icon) == 20);
static_assert(offsetof(TTranslatorRec, Properties) == 24);
static_assert(sizeof(TTranslatorRec) == 28);

static_assert(offsetof(TMessageFileRec, Reserved0) == 0);
static_assert(offsetof(TMessageFileRec, Request) == 4);
static_assert(offsetof(TMessageFileRec, MimeType) == 8);
static_assert(offsetof(TMessageFileRec, Reserved12) == 12);
static_assert(offsetof(TMessageFileRec, FileName) == 16);
static_assert(sizeof(TMessageFileRec) == 20);

// The ten entry points as a host calls them: stdcall, every argument 32-bit.
using TEmsResult = std::int32_t;
using TEmsValue = std::uint32_t; // an argument the plug-in does not read
using TPluginVersionProc = TEmsResult(__stdcall*)(std::int16_t*);
using TPluginInitProc = TEmsResult(__stdcall*)(TEmsValue, TEmsValue, TEmsValue, TPluginInfoRec*);
using TTranslatorInfoProc = TEmsResult(__stdcall*)(TEmsValue, TTranslatorRec*);
using TCanTranslateProc = TEmsResult(__stdcall*)(TEmsValue, TTranslatorRec*, TMessageFileRec*,
                                                 TEmsValue);
using TTranslateFileProc = TEmsResult(__stdcall*)(TEmsValue, TTranslatorRec*, TMessageFileRec*,
                                                  TEmsValue, TMessageFileRec*, TEmsValue);
using TPluginConfigProc = TEmsResult(__stdcall*)(TEmsValue, TEmsValue);
using TQueuedPropertiesProc = TEmsResult(__stdcall*)(TEmsValue, TTranslatorRec*, std::int32_t*);
using TPluginFinishProc = TEmsResult(__stdcall*)(TEmsValue);
using TFreeProc = TEmsResult(__stdcall*)(void*);
using TNonPluginEntryProc = void(__stdcall*)(HWND, TEmsValue, TEmsValue, TEmsValue);

// Every block handed to the host comes from here and goes back through ems_free.
// PluginAlloc raises std::bad_alloc; the block is zeroed.
void* PluginAlloc(std::size_t size);
// False when the block is not one of ours or cannot be freed; null is fine.
bool PluginFree(void* block);

// At unload, when the host holds none of our blocks any more.
void ReleasePluginHeap();

char* NewHostString(const char* text);
TMimeTypeRec* NewMimeType(const char* type, const char* subtype);
// A 4-byte block holding an icon handle (shared, never destroyed).
HICON* NewIconHolder(HICON icon);

// The blocks of ems_plugin_init and ems_translator_info, all allocated before any goes into the
// record: when one cannot be had, std::bad_alloc passes on, the record is as it was and nothing
// stays allocated.
void StorePluginInfo(TPluginInfoRec& info, const char* description, HICON icon);
void StoreTranslatorInfo(TTranslatorRec& translator, const char* name, HICON icon);

// For tests of running out of memory: PluginAlloc fails once this many more calls have succeeded
// (-1, the start value, never); and the number of our blocks the host holds.
void FailPluginAllocAfter(int calls);
std::size_t PluginBlocksInUse();

} // namespace vorn
